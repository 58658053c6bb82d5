// The connection's deadlines hold whatever the other side does: a frozen server, a frozen
// backend in the middle of a statement, a server that shuts down, a listener that accepts and never
// answers, one that never accepts, a closed port; a backend terminated during a statement or while
// idle; and an interrupt from another thread. Time bounds are loose: they only prove that nothing
// hangs.
#include "tests/pg_connection/pg_test_support.h"
#include "tests/support/line_db.h"

#include <QDir>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using pgtest::Make;
using pgtest::Seconds;
using pgtest::Statement;
using pgtest::Value;
using pgtest::WithParameter;

// Upper bound for a call that another event must end early: the waits it guards are 20 s sleeps
// under 30 s deadlines, so ending within 5 s shows the wait was cut short rather than run out.
constexpr qint64 kNoHangMs = 5000;

// A TCP port on 127.0.0.1 held by the test: it accepts connections and never says a word,
// leaves them in its backlog unaccepted, or is closed (nothing listens there).
class Listener {
public:
    enum class Mode { kAcceptsSilently, kNeverAccepts, kClosed };

    // Binding to port 0 on loopback lets the kernel pick a free port, which getsockname then reads
    // back. On any failure the test is marked failed and port_ stays 0. In kClosed mode the port
    // number is kept but the socket is closed before listen, so a connection to it is refused.
    explicit Listener(Mode mode) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no port for the listener";
            return;
        }
        port_ = ntohs(address.sin_port);
        if (mode == Mode::kClosed) {
            ::close(std::exchange(fd_, -1));
            return;
        }
        // In kNeverAccepts mode no thread calls accept, so the kernel finishes the handshake and
        // queues the connection in this backlog of 8; the client holds a connected socket that
        // never gets a byte back.
        EXPECT_EQ(::listen(fd_, 8), 0);
        if (mode == Mode::kAcceptsSilently) {
            acceptor_ = std::thread([this] { Accept(); });
        }
    }
    // stop_ is set first so the acceptor leaves its loop within one 50 ms poll. The join must come
    // before the loop over accepted_, because until then the acceptor thread may still be
    // appending to it.
    ~Listener() {
        stop_ = true;
        if (acceptor_.joinable()) {
            acceptor_.join();
        }
        for (int connection : accepted_) {
            ::close(connection);
        }
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Points a connection at this port with a fixed user and database; nothing on the port reads
    // them.
    QString Uri() const {
        return QStringLiteral("postgresql://tessaro@127.0.0.1:%1/tessaro_line").arg(port_);
    }

private:
    // Polls with a 50 ms timeout instead of blocking in accept, so stop_ is checked at least every
    // 50 ms and the destructor's join returns promptly. Each accepted socket stays open until the
    // destructor, so the peer never sees the connection close.
    void Accept() {
        while (!stop_) {
            pollfd listening{fd_, POLLIN, 0};
            if (::poll(&listening, 1, 50) > 0) {
                const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    accepted_.push_back(connection); // held open, never read or written
                }
            }
        }
    }

    // -1 whenever no socket is held: after a failed setup, in kClosed mode, or once the destructor
    // has run.
    int fd_ = -1;
    int port_ = 0;
    // Atomic because the destructor writes it on the test thread while the acceptor thread reads
    // it.
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<int> accepted_; // the acceptor's until it is joined
};

enum class Fault {
    kServerFrozen,  // the server process stopped (SIGSTOP) before connecting
    kBackendFrozen, // our session's backend stopped after connecting
    kServerStopped, // the server shut down after connecting (and started again after)
    // The last three faults swap the real server for a Listener in the matching mode, so those
    // rows never reach PostgreSQL and are not checked for recovery.
    kSilentListener,
    kDeafListener,
    kClosedPort,
};

// One row of the fault table: which fault to set up, how to build the connection string, the
// deadline given to Exec and what the failure must say and how soon.
struct Timeline {
    const char* name;
    Fault fault;
    const char* parameter; // added to the connection string
    // The rows show which limit wins: connect_timeout=1 with a 60 s deadline must report 1 s, and
    // no connect_timeout with a 60 s deadline must report 5 s.
    int deadlineSeconds;
    const char* said;  // after "line database <Describe()> "
    int endsBySeconds; // a loose bound that only proves it did not hang
};

// Every row sets up one fault, runs a single "SELECT 1" and checks the failure's kind, text and
// duration; rows aimed at the real server then check that the next call reconnects.
TEST(PgConnectionFaults, EveryFaultEndsByTheDeadlineAndTheConnectionRecovers) {
    const Timeline timelines[] = {
        {"server frozen while connecting", Fault::kServerFrozen, "", 1, "did not answer within 1 s",
         5},
        {"server frozen, connect_timeout=0", Fault::kServerFrozen, "connect_timeout=0", 1,
         "did not answer within 1 s", 5},
        {"server frozen, a connect_timeout shorter than the deadline", Fault::kServerFrozen,
         "connect_timeout=1", 60, "did not answer within 1 s", 5},
        {"server frozen, no connect_timeout and a long deadline", Fault::kServerFrozen, "", 60,
         "did not answer within 5 s", 9},
        {"backend frozen during a statement", Fault::kBackendFrozen, "connect_timeout=0", 1,
         "did not answer within 1 s", 5},
        {"server shut down between two statements", Fault::kServerStopped, "", 10,
         "cannot be reached: connection refused", 5},
        {"listener that accepts and never answers", Fault::kSilentListener, "connect_timeout=0", 1,
         "did not answer within 1 s", 5},
        {"listener that never accepts", Fault::kDeafListener, "connect_timeout=0", 1,
         "did not answer within 1 s", 5},
        {"nothing listens", Fault::kClosedPort, "", 10, "cannot be reached: connection refused", 5},
    };
    // One server serves every row; the kServerStopped row halts and resumes it, so the rows after
    // it run against the restarted server.
    testsupport::ThrowawayServer server(QDir::temp().filePath(QStringLiteral("pg")));
    ASSERT_TRUE(server.Started()) << server.Error().toStdString();

    for (const Timeline& timeline : timelines) {
        SCOPED_TRACE(timeline.name);
        std::unique_ptr<Listener> listener;
        // Starts from the real server; a Listener row replaces the whole URI with the listener's.
        QString uri = server.Uri();
        if (timeline.fault == Fault::kSilentListener) {
            listener = std::make_unique<Listener>(Listener::Mode::kAcceptsSilently);
        } else if (timeline.fault == Fault::kDeafListener) {
            listener = std::make_unique<Listener>(Listener::Mode::kNeverAccepts);
        } else if (timeline.fault == Fault::kClosedPort) {
            listener = std::make_unique<Listener>(Listener::Mode::kClosed);
        }
        if (listener) {
            uri = listener->Uri();
        }
        // An empty parameter leaves the URI unchanged.
        if (*timeline.parameter) {
            uri = WithParameter(uri, QString::fromUtf8(timeline.parameter));
        }
        std::unique_ptr<PgConnection> connection = Make(uri);
        ASSERT_TRUE(connection);

        // Process to stop with SIGSTOP for this row; 0 means nothing is frozen.
        pid_t frozen = 0;
        if (timeline.fault == Fault::kServerFrozen) {
            frozen = static_cast<pid_t>(server.Pid()); // a restart gives it a new one
            ASSERT_GT(frozen, 0) << server.Error().toStdString();
        } else if (timeline.fault == Fault::kBackendFrozen) {
            // Value opens the session and asks for its backend's pid. Stopping that process leaves
            // the TCP connection up but silent, so the statement below waits until its deadline.
            frozen = static_cast<pid_t>(Value(*connection, "SELECT pg_backend_pid()").toInt());
            ASSERT_GT(frozen, 0);
        }
        if (frozen) {
            ASSERT_EQ(::kill(frozen, SIGSTOP), 0);
        }
        // The session is opened before the halt, so Exec finds the established connection gone and
        // its reconnect refused, which gives the "connection refused" text.
        if (timeline.fault == Fault::kServerStopped) {
            ASSERT_TRUE(connection->Connect(Seconds(10)));
            ASSERT_TRUE(server.Halt()) << server.Error().toStdString();
        }
        QElapsedTimer timer;
        timer.start();
        const Expected<PgResult> result =
            connection->Exec(Statement("SELECT 1"), Seconds(timeline.deadlineSeconds));
        const qint64 elapsed = timer.elapsed();
        // SIGCONT is sent before any assertion, so a failing ASSERT below cannot leave the server
        // or a backend stopped for the rows that follow.
        if (frozen) {
            ::kill(frozen, SIGCONT);
        }
        // Resumed before the assertions for the same reason: later rows and the recovery check
        // need a running server.
        if (timeline.fault == Fault::kServerStopped) {
            ASSERT_TRUE(server.Resume()) << server.Error().toStdString();
        }

        ASSERT_FALSE(result);
        EXPECT_EQ(result.Error().kind, Problem::Kind::kNotAnswering);
        // For example the first row expects "line database " + Describe() + " did not answer
        // within 1 s".
        EXPECT_EQ(result.Error().text, u"line database " + connection->Describe() + u' ' +
                                           QString::fromUtf8(timeline.said));
        // For example endsBySeconds 5 allows under 5000 ms; the row that waits the 5 s default is
        // given 9 s.
        EXPECT_LT(elapsed, timeline.endsBySeconds * 1000);
        EXPECT_FALSE(connection->IsConnected());
        // Only rows aimed at the real server can reconnect; a listener has nothing behind it.
        if (!listener) {
            // The server is back: the next call connects again.
            const quint64 before = connection->Session();
            EXPECT_EQ(Value(*connection, "SELECT 'back'"), QStringLiteral("back"));
            // A session counter up by exactly one shows that a single new connection was made.
            EXPECT_EQ(connection->Session(), before + 1);
        }
    }
}

// pg_stat_activity no longer lists `pid`.
bool WaitUntilGone(PgConnection& admin, const QString& pid) {
    // Up to 100 checks 50 ms apart, about 5 s in all. A failed query yields "failed: …", which is
    // not "0", so it counts as still present.
    for (int i = 0; i < 100; ++i) {
        if (Value(admin, "SELECT count(*) FROM pg_stat_activity WHERE pid = $1::int", {pid}) ==
            u"0") {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The same named statement runs before and after each termination, so each reconnect must prepare
// it again in the new session.
TEST(PgConnectionFaults, TerminatedBackendIsALostConnectionAndTheNextCallConnectsAgain) {
    const QString uri = testsupport::LineDatabaseUri();
    std::unique_ptr<PgConnection> connection = Make(uri);
    // A second connection sends the termination, because the one under test is either busy in
    // pg_sleep or is the one being terminated.
    std::unique_ptr<PgConnection> admin = Make(uri);
    ASSERT_TRUE(connection && admin);
    const PgStatement next = Statement("SELECT $1::int + 1", {QStringLiteral("1")}, "next");
    // Runs the named statement once in the first session; the Session checks below count on from
    // there.
    ASSERT_TRUE(connection->Exec(next, Seconds(10)));
    const char* terminate = "SELECT pg_terminate_backend($1::int)::text";

    // During a statement: that statement fails as a lost connection.
    QString pid = Value(*connection, "SELECT pg_backend_pid()");
    // The 300 ms delay lets pg_sleep(20) start before the backend is terminated.
    std::thread terminator([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // pg_terminate_backend returns a boolean; the ::text cast gives Value the string "true" to
        // compare.
        EXPECT_EQ(Value(*admin, terminate, {pid}), QStringLiteral("true"));
    });
    QElapsedTimer timer;
    timer.start();
    const Expected<PgResult> sleeping =
        connection->Exec(Statement("SELECT pg_sleep(20)"), Seconds(30));
    // Joined before any ASSERT can return, since destroying a joinable std::thread terminates the
    // process.
    terminator.join();
    ASSERT_FALSE(sleeping);
    EXPECT_LT(timer.elapsed(), kNoHangMs);
    EXPECT_EQ(sleeping.Error().kind, Problem::Kind::kNotAnswering);
    EXPECT_EQ(sleeping.Error().text,
              u"line database " + connection->Describe() +
                  u" closed the connection: terminating connection due to administrator command");
    EXPECT_FALSE(connection->IsConnected());
    // 1 + 1 gives 2, and Session 2 shows one reconnect after the lost connection.
    Expected<PgResult> again = connection->Exec(next, Seconds(10));
    ASSERT_TRUE(again) << again.Error().text.toStdString();
    EXPECT_EQ(again->Int(0, 0), 2);
    EXPECT_EQ(connection->Session(), 2u);

    // While idle: nothing was sent on it, so the next call simply connects again and prepares
    // its statement in the new session.
    pid = Value(*connection, "SELECT pg_backend_pid()");
    EXPECT_EQ(Value(*admin, terminate, {pid}), QStringLiteral("true"));
    // pg_terminate_backend only signals the backend and returns; waiting until pg_stat_activity
    // drops it ensures the socket is already closed when Exec runs.
    ASSERT_TRUE(WaitUntilGone(*admin, pid));
    again = connection->Exec(next, Seconds(10));
    ASSERT_TRUE(again) << again.Error().text.toStdString();
    EXPECT_EQ(again->Int(0, 0), 2);
    // A third session: the idle loss costs one reconnect as well.
    EXPECT_EQ(connection->Session(), 3u);
}

enum class Interruption { kDuringAStatement, kWhileConnecting, kBeforeTheCall };

// Each case must end with kCancelled within kNoHangMs, although the deadline is 30 s.
TEST(PgConnectionFaults, InterruptFromAnotherThreadEndsTheWaitAsCancelled) {
    struct Case {
        const char* name;
        Interruption when;
    };
    const Case cases[] = {
        {"during a statement", Interruption::kDuringAStatement},
        {"while connecting to a listener that never answers", Interruption::kWhileConnecting},
        {"before the call", Interruption::kBeforeTheCall},
    };
    // Shared by every case, though only the connecting case points a connection at it.
    Listener silent(Listener::Mode::kAcceptsSilently);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With connect_timeout=0 the connect wait is bounded only by the 30 s deadline, as the
        // fault table's rows show, so only the interrupt can end it early.
        const bool connecting = c.when == Interruption::kWhileConnecting;
        std::unique_ptr<PgConnection> connection =
            Make(connecting ? WithParameter(silent.Uri(), QStringLiteral("connect_timeout=0"))
                            : testsupport::LineDatabaseUri());
        ASSERT_TRUE(connection);
        // The other cases connect first, so the interrupt falls in the statement's wait.
        if (!connecting) {
            ASSERT_TRUE(connection->Connect(Seconds(10)));
        }
        std::thread interrupter;
        // The interrupt is made before Exec, so the test requires a pending interrupt to end the
        // next wait rather than be lost.
        if (c.when == Interruption::kBeforeTheCall) {
            connection->Interrupt();
        } else {
            // Captures connection by reference; it is joined below before the connection leaves
            // scope in this iteration.
            interrupter = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                connection->Interrupt();
            });
        }
        QElapsedTimer timer;
        timer.start();
        const Expected<PgResult> result = connection->Exec(
            Statement(connecting ? "SELECT 1" : "SELECT pg_sleep(20)"), Seconds(30));
        if (interrupter.joinable()) {
            interrupter.join();
        }
        ASSERT_FALSE(result);
        EXPECT_LT(timer.elapsed(), kNoHangMs);
        EXPECT_EQ(result.Error().kind, Problem::Kind::kCancelled);
        EXPECT_EQ(result.Error().text,
                  u"line database " + connection->Describe() + u": the wait was cancelled");
        // A cancelled wait drops the connection in every case.
        EXPECT_FALSE(connection->IsConnected());
        // The connecting case is skipped: its listener never answers.
        if (!connecting) {
            // One interrupt ends one wait: the next call works.
            EXPECT_EQ(Value(*connection, "SELECT 'again'"), QStringLiteral("again"));
        }
    }
}

} // namespace
