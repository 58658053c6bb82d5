// The single-instance guard: a live instance's lock refuses a second one (in this process and
// in the runner), a lock left by a process that died does not block.
#include "app/app_startup.h"
#include "app/command_line.h"
#include "app/single_instance.h"
#include "tests/support/cli_process.h"
#include "tests/support/qt_print.h"
#include "tests/support/sim_bench.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace testsupport;
using Result = SingleInstanceGuard::Result;

// The message a refused runner writes to its error output.
const QString kAnotherInstance = QStringLiteral("Another Instance of the Tool already running");

TEST(SingleInstanceTest, LockLivesInTheTemporaryFolder) {
    const QFileInfo lock(SingleInstanceGuard::LockFilePath());
    EXPECT_EQ(lock.absolutePath(), QDir(QDir::tempPath()).absolutePath());
    EXPECT_EQ(lock.fileName(), QStringLiteral("Global-VeZephran.lock"));
    // The test needs TMPDIR set; canonical paths are compared so a symbolic link in either path
    // does not matter.
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("TMPDIR"));
    EXPECT_EQ(QDir(QDir::tempPath()).canonicalPath(),
              QDir(QString::fromLocal8Bit(qgetenv("TMPDIR"))).canonicalPath());
}

TEST(SingleInstanceTest, SecondGuardIsRefusedWhileTheFirstHoldsTheLock) {
    SingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), Result::Acquired);
    EXPECT_TRUE(QFileInfo::exists(SingleInstanceGuard::LockFilePath()));
    {
        SingleInstanceGuard second;
        // A second guard in the same process is refused while the first holds the lock.
        EXPECT_EQ(second.Acquire(), Result::AnotherInstance);
    }
    // The refused guard took nothing away from the first.
    SingleInstanceGuard third;
    // A third guard is also refused, so the second's refusal did not release the first guard's
    // lock.
    EXPECT_EQ(third.Acquire(), Result::AnotherInstance);
}

TEST(SingleInstanceTest, ReleasedLockCanBeTakenAgain) {
    {
        SingleInstanceGuard first;
        ASSERT_EQ(first.Acquire(), Result::Acquired);
    }
    // The lock file is deleted when the guard is destroyed.
    EXPECT_FALSE(QFileInfo::exists(SingleInstanceGuard::LockFilePath()));
    SingleInstanceGuard second;
    EXPECT_EQ(second.Acquire(), Result::Acquired);
}

TEST(SingleInstanceTest, RefusedStartReadsNoCommandLine) {
    commandline::SetOtpDumpFlag(false);
    SingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), Result::Acquired);
    SingleInstanceGuard second;
    // The refused start returns false and leaves the flag off: the command line is read only after
    // the lock is taken.
    EXPECT_FALSE(BeginApplication(second, {QStringLiteral("tool"), QStringLiteral("/dumpotp")}));
    EXPECT_FALSE(commandline::OtpDumpFlag());
}

TEST(SingleInstanceTest, RunnerIsRefusedWhileAnotherInstanceRuns) {
    EnsureCoreApplication();
    {
        SingleInstanceGuard running;
        ASSERT_EQ(running.Acquire(), Result::Acquired);
        // Runs the runner as a separate process with the "tree" command; exit code 2 with the
        // message means it was refused.
        const CliResult refused = RunCli({QStringLiteral("tree")});
        ASSERT_TRUE(refused.finished);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_TRUE(refused.err.contains(kAnotherInstance)) << refused.err.toStdString();
        // A refused runner prints no tree.
        EXPECT_FALSE(refused.out.contains(QStringLiteral("My Computer")));
        // The running instance keeps its lock.
        SingleInstanceGuard probe;
        EXPECT_EQ(probe.Acquire(), Result::AnotherInstance);
    }
    // The lock is released when the scope ends, so the same command now succeeds.
    const CliResult alone = RunCli({QStringLiteral("tree")});
    ASSERT_TRUE(alone.finished);
    EXPECT_EQ(alone.exitCode, 0) << alone.err.toStdString();
    EXPECT_TRUE(alone.out.contains(QStringLiteral("My Computer")));
}

// A child process takes the lock and is killed without any chance to let it go.
void LeaveLockOfDeadProcess() {
    // The child takes the lock and kills itself; it exits with 3 if it could not take the lock and
    // with 4 only if raise returned, and the parent prints that code when the child did not die by
    // a signal.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceGuard guard;
        if (guard.Acquire() != Result::Acquired) {
            ::_exit(3);
        }
        ::raise(SIGKILL);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The child never released the lock, so its file is left behind.
    ASSERT_TRUE(QFileInfo::exists(SingleInstanceGuard::LockFilePath()));
}

TEST(SingleInstanceTest, LockOfADeadProcessDoesNotBlock) {
    LeaveLockOfDeadProcess();
    SingleInstanceGuard guard;
    EXPECT_EQ(guard.Acquire(), Result::Acquired);
}

TEST(SingleInstanceTest, RunnerStartsOverTheLockOfADeadProcess) {
    LeaveLockOfDeadProcess();
    EnsureCoreApplication();
    const CliResult result = RunCli({QStringLiteral("tree")});
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains(QStringLiteral("My Computer")));
}

// Whether some process holds an flock on `path` (as a live lock owner does).
bool HeldByAnotherProcess(const QString& path) {
    // A file that cannot be opened, such as a missing one, counts as not held.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // The shared, non-blocking flock fails with EWOULDBLOCK when another open file holds an
    // exclusive lock; any other error counts as not held, and a lock that was granted is released
    // by close.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

// A lock file that QLockFile cannot read (empty, garbage) is taken over when no process holds
// it, however old it is; a live process that holds it still refuses every start.
TEST(SingleInstanceTest, UnreadableLockFileIsTakenOverUnlessItsOwnerLives) {
    EnsureCoreApplication();
    const QString path = SingleInstanceGuard::LockFilePath();
    // Day-old and freshly written files alike must be taken over when no process holds them, so
    // the file's age does not decide.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    const struct {
        const char* name;
        QByteArray content;
        QDateTime modified; // null: just written
        bool liveOwner;
    } cases[] = {
        {"empty, a day old", "", dayAgo, false},
        {"garbage, a day old", QByteArray("\xff\xfe\x00garbage\n", 11), dayAgo, false},
        {"empty, just made", "", {}, false},
        {"empty, held by a live process", "", dayAgo, true},
        {"garbage, held by a live process", "not a lock\n", dayAgo, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Writes the case's content; a null `modified` leaves the file with the time of this
            // write.
            ASSERT_EQ(file.write(c.content), c.content.size());
            if (c.modified.isValid()) {
                ASSERT_TRUE(file.setFileTime(c.modified, QFileDevice::FileModificationTime));
            }
        }
        QProcess owner;
        if (c.liveOwner) {
            // The flock utility holds a lock on the path while it runs sleep 60, acting as a live
            // owner; PumpUntil waits until the lock can be seen from this process.
            owner.start(QStringLiteral("flock"),
                        {path, QStringLiteral("sleep"), QStringLiteral("60")});
            ASSERT_TRUE(owner.waitForStarted(10000));
            ASSERT_TRUE(PumpUntil([&] { return HeldByAnotherProcess(path); }));
        }

        const CliResult result = RunCli({QStringLiteral("tree")});
        ASSERT_TRUE(result.finished);
        if (c.liveOwner) {
            EXPECT_EQ(result.exitCode, 2);
            EXPECT_TRUE(result.err.contains(kAnotherInstance)) << result.err.toStdString();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // A refused runner leaves the owner's file untouched.
            EXPECT_EQ(file.readAll(), c.content); // the owner's file is left alone
            owner.kill();
            owner.waitForFinished(10000);
        } else {
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_TRUE(result.out.contains(QStringLiteral("My Computer")));
            // The runner took the file over and removed it when it ended.
            EXPECT_FALSE(QFileInfo::exists(path)); // taken over, then let go at the end
        }
        // Removed between cases so each one starts from the file it writes itself.
        QFile::remove(path);
    }
}

} // namespace
