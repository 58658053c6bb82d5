#include "ledger/pg_problem.h"

#include <QList>
#include <QRegularExpression>
#include <QStringView>

#include <algorithm>
#include <array>

namespace pgproblem {

namespace {

QString Arg(const char* format, const QString& first) {
    return QString::fromUtf8(format).arg(first);
}

QString Arg(const char* format, const QString& first, const QString& second) {
    return QString::fromUtf8(format).arg(first, second);
}

// "Connection refused" reads "connection refused" after a colon; "SSL error" stays.
QString LowerFirst(QString text) {
    if (text.size() >= 2 && text[0].isUpper() && text[1].isLower()) {
        text[0] = text[0].toLower();
    }
    return text;
}

QString CauseOrUnknown(const QString& text) {
    const QString line = FirstLine(text);
    return line.isEmpty() ? QStringLiteral("no reason given") : line;
}

bool OneOf(const QByteArray& sqlState, std::initializer_list<const char*> states) {
    for (const char* state : states) {
        if (sqlState == state) {
            return true;
        }
    }
    return false;
}

// The server cannot take or keep the connection now: shut down, starting up, crashed,
// terminated our backend, too many clients, or a broken link.
bool IsConnectionState(const QByteArray& sqlState) {
    return sqlState.startsWith("08") || OneOf(sqlState, {"57P01", "57P02", "57P03", "53300"});
}

// The quoted parts of libpq's text that may show a part of the password.
bool MayShowSecret(QStringView fragment, const QList<QStringView>& secrets) {
    const bool onlyPunctuation = std::none_of(fragment.begin(), fragment.end(),
                                              [](QChar c) { return c.isLetterOrNumber(); });
    if (fragment.isEmpty() || onlyPunctuation) {
        return false;
    }
    return std::any_of(secrets.begin(), secrets.end(), [&](QStringView secret) {
        return secret.contains(fragment) || fragment.contains(secret);
    });
}

// Where a password may stand in a connection string that libpq refused (and so could not
// take apart for us): a URI's user information and everything after a password parameter.
QList<QStringView> SecretParts(QStringView input) {
    QList<QStringView> parts;
    const qsizetype scheme = input.indexOf(u"://");
    if (scheme >= 0) {
        const qsizetype start = scheme + 3;
        const qsizetype at = input.lastIndexOf(u'@');
        if (at > start) {
            parts.append(input.mid(start, at - start));
        }
    }
    const qsizetype password = input.indexOf(u"password");
    if (password >= 0) {
        parts.append(input.mid(password + 8));
    }
    parts.removeIf([](QStringView part) { return part.trimmed().isEmpty(); });
    return parts;
}

} // namespace

QString FirstLine(const QString& text) {
    return text.section(u'\n', 0, 0).simplified();
}

ConnectFailure ParseConnectFailure(const char* message) {
    static const QRegularExpression prefix(
        QStringLiteral("^connection to server (at|on) .*? failed: "));
    // Verbose server errors: "FATAL:  3D000: database "x" does not exist".
    static const QRegularExpression serverError(QStringLiteral("^\\S+:  ([0-9A-Z]{5}): (.*)$"));

    // Not FirstLine(): the two spaces after the severity tell a server's error apart.
    QString line = QString::fromUtf8(message).section(u'\n', 0, 0).trimmed();
    line.remove(prefix);
    if (const QRegularExpressionMatch match = serverError.match(line); match.hasMatch()) {
        return {match.captured(1).toLatin1(), FirstLine(match.captured(2))};
    }
    return {{}, FirstLine(line)};
}

Problem ServerError(const QString& database, const QString& user, const QByteArray& sqlState,
                    const QString& primary, Phase phase) {
    const QString cause = CauseOrUnknown(primary);
    if (IsConnectionState(sqlState)) {
        return Problem::NotAnswering(phase == Phase::kConnecting
                                         ? Arg(kCannotBeReached, database, LowerFirst(cause))
                                         : Arg(kClosedConnectionBecause, database, cause));
    }
    // The server's own time-outs (statement_timeout, lock_timeout) or an administrator's
    // cancel: trying again later may work.
    if (OneOf(sqlState, {"57014", "55P03"})) {
        return Problem::NotAnswering(Arg(kGaveUpInTime, database, cause));
    }
    if (sqlState.startsWith("28")) {
        return Problem::Failed(QString::fromUtf8(kLoginRefused).arg(database, user, cause));
    }
    if (sqlState == "3D000") {
        return Problem::Failed(Arg(kNoSuchDatabase, database));
    }
    if (sqlState == "42501") {
        return Problem::Failed(Arg(kPermissionDenied, database, cause));
    }
    if (OneOf(sqlState, {"42P01", "3F000", "42703", "42883", "42704"})) {
        return Problem::Failed(Arg(kMissingObject, database, cause));
    }
    // Syntax, data, integrity and transaction-state errors: the statement was refused.
    static constexpr std::array<const char*, 6> kStatementClasses = {"42", "22", "23",
                                                                     "25", "26", "2B"};
    for (const char* statementClass : kStatementClasses) {
        if (sqlState.startsWith(statementClass)) {
            return Problem::Failed(Arg(kStatementRefused, database, cause));
        }
    }
    return Problem::Failed(Arg(kOtherError, database, cause));
}

Problem ConnectFailed(const QString& database, const QString& user, const char* message) {
    const ConnectFailure failure = ParseConnectFailure(message);
    if (!failure.sqlState.isEmpty()) {
        return ServerError(database, user, failure.sqlState, failure.text, Phase::kConnecting);
    }
    // libpq refused a value of the connection string that its parser let through.
    if (failure.text.startsWith(u"invalid ") || failure.text.startsWith(u"could not match ")) {
        return Problem::Failed(Arg(kBadConnectionString, failure.text));
    }
    return Problem::NotAnswering(
        Arg(kCannotBeReached, database, LowerFirst(CauseOrUnknown(failure.text))));
}

Problem ConnectionLost(const QString& database, const char* message) {
    const QString line = FirstLine(QString::fromUtf8(message));
    if (line.isEmpty() || line.startsWith(u"server closed the connection unexpectedly")) {
        return Problem::NotAnswering(Arg(kClosedConnection, database));
    }
    return Problem::NotAnswering(Arg(kClosedConnectionBecause, database, LowerFirst(line)));
}

Problem NoAnswer(const QString& database, qint64 limitMs) {
    const double seconds = static_cast<double>(qRound64(static_cast<double>(limitMs) / 100.0)) / 10;
    return Problem::NotAnswering(Arg(kDidNotAnswer, database, QString::number(seconds)));
}

Problem Cancelled(const QString& database) {
    return Problem::Cancelled(Arg(kCancelled, database));
}

QString RedactedParseError(const char* message, const QString& input) {
    const QString line = FirstLine(QString::fromUtf8(message));
    const QList<QStringView> secrets = SecretParts(input);
    QString text;
    qsizetype from = 0;
    while (from < line.size()) {
        const qsizetype open = line.indexOf(u'"', from);
        const qsizetype close = open < 0 ? -1 : line.indexOf(u'"', open + 1);
        if (close < 0) {
            text += line.mid(from);
            break;
        }
        const QStringView fragment = QStringView(line).mid(open + 1, close - open - 1);
        text += line.mid(from, open + 1 - from);
        text += MayShowSecret(fragment, secrets) ? QStringLiteral("...") : fragment.toString();
        text += u'"';
        from = close + 1;
    }
    return text;
}

} // namespace pgproblem
