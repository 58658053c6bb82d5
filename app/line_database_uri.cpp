#include "app/line_database_uri.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QStringList>

#include <algorithm>

namespace linedatabase {
namespace {

using Pairs = QList<std::pair<QString, QString>>;

// The details of kBadConnectionString (%1: the part in question; never a value, which may be
// the password).
constexpr const char* kInvalidPercentToken = "invalid percent-encoded token in the %1";
constexpr const char* kEncodedNul = "forbidden value %00 in the ";
constexpr const char* kInvalidPort = "invalid port \"%1\"";
constexpr const char* kSeveralHosts = "several hosts are not supported";
constexpr const char* kInvalidKeyword = "invalid keyword \"%1\"";
constexpr const char* kSemicolonInValue = "the value of \"%1\" contains ';'";
constexpr const char* kMissingEquals = "missing \"=\" after \"%1\"";
constexpr const char* kUnterminatedQuote = "unterminated quoted value of \"%1\"";
constexpr const char* kInvalidIpv6Host = "invalid IPv6 host address \"%1\"";
constexpr const char* kNotKeywordValue = "URI parameter \"%1\" is not keyword=value";

const QString kConnectTimeoutKey = QStringLiteral("connect_timeout");

bool IsKeywordCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || c == u'_';
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Decodes %XY sequences (UTF-8) in the URI part `what`; false on a broken sequence or an
// encoded NUL, which libpq refuses as well.
bool PercentDecode(const QString& encoded, const QString& what, QString& decoded, QString& error) {
    const QByteArray bytes = encoded.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            continue;
        }
        if (i + 2 >= bytes.size() || !IsHexDigit(bytes[i + 1]) || !IsHexDigit(bytes[i + 2])) {
            error = QString::fromLatin1(kInvalidPercentToken).arg(what);
            return false;
        }
        if (bytes[i + 1] == '0' && bytes[i + 2] == '0') {
            error = QString::fromLatin1(kEncodedNul) + what;
            return false;
        }
        i += 2;
    }
    decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
    return true;
}

bool ParsePort(const QString& text, int& port, QString& error) {
    if (text.isEmpty()) {
        port = -1;
        return true;
    }
    bool ok = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    const int value = ok ? text.toInt(&ok) : 0;
    if (!ok || value < 1 || value > 65535) {
        error = QString::fromLatin1(kInvalidPort).arg(text);
        return false;
    }
    port = value;
    return true;
}

// Puts one keyword's value where it belongs; the last of repeated keywords wins.
bool Assign(ConnectionSettings& settings, const QString& key, const QString& value,
            QString& error) {
    if (key == u"host") {
        if (value.contains(u',')) {
            error = QString::fromLatin1(kSeveralHosts);
            return false;
        }
        settings.host = value;
    } else if (key == u"port") {
        return ParsePort(value, settings.port, error);
    } else if (key == u"user") {
        settings.user = value;
    } else if (key == u"password") {
        settings.password = value;
    } else if (key == u"dbname") {
        settings.databaseName = value;
    } else {
        if (key.isEmpty() || !std::all_of(key.begin(), key.end(), IsKeywordCharacter)) {
            error = QString::fromLatin1(kInvalidKeyword).arg(key);
            return false;
        }
        // QPSQL separates its connect options with ';', so a value cannot carry one.
        if (value.contains(u';')) {
            error = QString::fromLatin1(kSemicolonInValue).arg(key);
            return false;
        }
        for (auto& option : settings.options) {
            if (option.first == key) {
                option.second = value;
                return true;
            }
        }
        settings.options.append({key, value});
    }
    return true;
}

// keyword=value pairs separated by white space; a value may be single-quoted; a backslash
// takes the next character literally.
bool SplitKeywordValues(const QString& text, Pairs& pairs, QString& error) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto skipSpace = [&] {
        while (i < n && text[i].isSpace()) {
            ++i;
        }
    };
    while (true) {
        skipSpace();
        if (i == n) {
            return true;
        }
        QString key;
        while (i < n && text[i] != u'=' && !text[i].isSpace()) {
            key += text[i++];
        }
        skipSpace();
        if (i == n || text[i] != u'=') {
            error = QString::fromLatin1(kMissingEquals).arg(key);
            return false;
        }
        ++i;
        skipSpace();
        QString value;
        if (i < n && text[i] == u'\'') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == u'\\' && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == u'\'') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed) {
                error = QString::fromLatin1(kUnterminatedQuote).arg(key);
                return false;
            }
        } else {
            while (i < n && !text[i].isSpace()) {
                if (text[i] == u'\\' && i + 1 < n) {
                    ++i;
                }
                value += text[i++];
            }
        }
        pairs.append({key, value});
    }
}

// postgresql://[user[:password]@][host][:port][/dbname][?keyword=value&...]
bool SplitUri(const QString& uri, qsizetype schemeLength, Pairs& pairs, QString& error) {
    QString rest = uri.mid(schemeLength);
    QString query;
    if (const qsizetype q = rest.indexOf(u'?'); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    QString authority = rest;
    QString database;
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0) {
        authority = rest.left(slash);
        database = rest.mid(slash + 1);
    }

    const auto add = [&](const QString& key, const QString& encoded) {
        QString decoded;
        if (!PercentDecode(encoded, key, decoded, error)) {
            return false;
        }
        pairs.append({key, decoded});
        return true;
    };

    QString hostPort = authority;
    if (const qsizetype at = authority.indexOf(u'@'); at >= 0) {
        const QString userInfo = authority.left(at);
        hostPort = authority.mid(at + 1);
        const qsizetype colon = userInfo.indexOf(u':');
        if (!add(QStringLiteral("user"), userInfo.left(colon))) {
            return false;
        }
        if (colon >= 0 && !add(QStringLiteral("password"), userInfo.mid(colon + 1))) {
            return false;
        }
    }
    if (hostPort.contains(u',')) {
        error = QString::fromLatin1(kSeveralHosts);
        return false;
    }
    QString host = hostPort;
    QString port;
    if (hostPort.startsWith(u'[')) {
        const qsizetype close = hostPort.indexOf(u']');
        if (close < 0 || (close + 1 < hostPort.size() && hostPort[close + 1] != u':')) {
            error = QString::fromLatin1(kInvalidIpv6Host).arg(hostPort);
            return false;
        }
        host = hostPort.mid(1, close - 1);
        port = hostPort.mid(close + 2);
    } else if (const qsizetype colon = hostPort.indexOf(u':'); colon >= 0) {
        host = hostPort.left(colon);
        port = hostPort.mid(colon + 1);
    }
    if ((!host.isEmpty() && !add(QStringLiteral("host"), host)) ||
        (!port.isEmpty() && !add(QStringLiteral("port"), port)) ||
        (!database.isEmpty() && !add(QStringLiteral("dbname"), database))) {
        return false;
    }

    if (query.isEmpty()) {
        return true;
    }
    for (const QString& parameter : query.split(u'&')) {
        const qsizetype equals = parameter.indexOf(u'=');
        if (equals < 0 || parameter.indexOf(u'=', equals + 1) >= 0) {
            error = QString::fromLatin1(kNotKeywordValue).arg(parameter.left(equals));
            return false;
        }
        QString key;
        if (!PercentDecode(parameter.left(equals), QStringLiteral("parameter name"), key, error) ||
            !add(key, parameter.mid(equals + 1))) {
            return false;
        }
    }
    return true;
}

QString QuoteOptionValue(QString value) {
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + value + u'\'';
}

} // namespace

std::optional<ConnectionSettings> ParseConnectionString(const QString& text, QString& error) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        error = QString::fromLatin1(kEmptyConnectionString);
        return std::nullopt;
    }
    Pairs pairs;
    QString detail;
    bool split = false;
    if (trimmed.startsWith(u"postgresql://")) {
        split = SplitUri(trimmed, 13, pairs, detail);
    } else if (trimmed.startsWith(u"postgres://")) {
        split = SplitUri(trimmed, 11, pairs, detail);
    } else {
        split = SplitKeywordValues(trimmed, pairs, detail);
    }
    ConnectionSettings settings;
    if (split) {
        for (const auto& [key, value] : pairs) {
            if (!Assign(settings, key, value, detail)) {
                split = false;
                break;
            }
        }
    }
    if (!split) {
        error = QString::fromLatin1(kBadConnectionString).arg(detail);
        return std::nullopt;
    }
    return settings;
}

QString ConnectOptions(const ConnectionSettings& settings) {
    QStringList parts;
    bool hasTimeout = false;
    for (const auto& [key, value] : settings.options) {
        hasTimeout = hasTimeout || key == kConnectTimeoutKey;
        parts.append(key + u'=' + QuoteOptionValue(value));
    }
    if (!hasTimeout) {
        parts.append(kConnectTimeoutKey + u'=' + QString::number(kDefaultConnectTimeoutSeconds));
    }
    return parts.join(u';');
}

QString Describe(const ConnectionSettings& settings) {
    QString text;
    if (!settings.user.isEmpty()) {
        text += settings.user + u'@';
    }
    text += settings.host.contains(u':') ? u'[' + settings.host + u']' : settings.host;
    if (settings.port != -1) {
        text += u':' + QString::number(settings.port);
    }
    if (!settings.databaseName.isEmpty()) {
        text += u'/' + settings.databaseName;
    }
    return text;
}

void Configure(QSqlDatabase& database, const ConnectionSettings& settings) {
    database.setHostName(settings.host);
    database.setPort(settings.port);
    database.setUserName(settings.user);
    database.setPassword(settings.password);
    database.setDatabaseName(settings.databaseName);
    database.setConnectOptions(ConnectOptions(settings));
}

} // namespace linedatabase
