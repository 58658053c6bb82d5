// The line database's connection string, in both of libpq's forms, taken apart into what the
// QPSQL driver takes, and the errors for strings that libpq would refuse or misread.
#include "app/line_database_uri.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>

namespace {

using linedatabase::ConnectionSettings;
using Options = QList<std::pair<QString, QString>>;

ConnectionSettings Settings(const char* host, int port, const char* user, const char* password,
                            const char* database, Options options = {}) {
    return {QString::fromUtf8(host),     port,
            QString::fromUtf8(user),     QString::fromUtf8(password),
            QString::fromUtf8(database), std::move(options)};
}

std::pair<QString, QString> Option(const char* key, const char* value) {
    return {QString::fromUtf8(key), QString::fromUtf8(value)};
}

struct GoodCase {
    const char* text;
    ConnectionSettings expected;
};

void PrintTo(const GoodCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class ParsesConnectionString : public testing::TestWithParam<GoodCase> {};

TEST_P(ParsesConnectionString, IntoTheDriverSettings) {
    QString error;
    const auto settings =
        linedatabase::ParseConnectionString(QString::fromUtf8(GetParam().text), error);
    ASSERT_TRUE(settings.has_value()) << error.toStdString();
    const ConnectionSettings& expected = GetParam().expected;
    EXPECT_EQ(settings->host, expected.host);
    EXPECT_EQ(settings->port, expected.port);
    EXPECT_EQ(settings->user, expected.user);
    EXPECT_EQ(settings->password, expected.password);
    EXPECT_EQ(settings->databaseName, expected.databaseName);
    EXPECT_EQ(settings->options, expected.options);
}

INSTANTIATE_TEST_SUITE_P(
    BothForms, ParsesConnectionString,
    testing::Values(
        GoodCase{"postgresql://tessaro@127.0.0.1:5433/tessaro_line",
                 Settings("127.0.0.1", 5433, "tessaro", "", "tessaro_line")},
        GoodCase{
            "  postgres://bench:s%40cr%3At@db.line/line%20one?sslmode=require&"
            "application_name=bench%27s%20line  ",
            Settings("db.line", -1, "bench", "s@cr:t", "line one",
                     {Option("sslmode", "require"), Option("application_name", "bench's line")})},
        GoodCase{"postgresql://[::1]:6000/line", Settings("::1", 6000, "", "", "line")},
        GoodCase{"postgresql:///line?host=/run/postgresql&port=5434",
                 Settings("/run/postgresql", 5434, "", "", "line")},
        // Parameters override the parts before them, as in libpq.
        GoodCase{"postgresql://h/first?dbname=second&user=u", Settings("h", -1, "u", "", "second")},
        GoodCase{"postgresql://", Settings("", -1, "", "", "")},
        GoodCase{"host=127.0.0.1 port = 5433 dbname=line user=bench password='a b\\'c\\\\'",
                 Settings("127.0.0.1", 5433, "bench", "a b'c\\", "line")},
        GoodCase{
            "dbname=line\tconnect_timeout=10 options='-c statement_timeout=5s' "
            "application_name=my\\ bench",
            Settings("", -1, "", "", "line",
                     {Option("connect_timeout", "10"), Option("options", "-c statement_timeout=5s"),
                      Option("application_name", "my bench")})},
        GoodCase{"sslmode=disable user=u sslmode=require",
                 Settings("", -1, "u", "", "", {Option("sslmode", "require")})}));

struct BadCase {
    const char* text;
    const char* reason; // part of the error
};

void PrintTo(const BadCase& c, std::ostream* out) {
    *out << '"' << c.text << '"';
}

class RefusesConnectionString : public testing::TestWithParam<BadCase> {};

TEST_P(RefusesConnectionString, WithTheReason) {
    QString error;
    const auto settings =
        linedatabase::ParseConnectionString(QString::fromUtf8(GetParam().text), error);
    EXPECT_FALSE(settings.has_value());
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().reason))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, RefusesConnectionString,
    testing::Values(
        BadCase{"", "is empty"}, BadCase{" \t ", "is empty"},
        BadCase{"host", "missing \"=\" after \"host\""},
        BadCase{"host=h password='abc", "unterminated quoted value of \"password\""},
        BadCase{"postgresql://h:70000/d", "invalid port \"70000\""},
        BadCase{"port=-1", "invalid port \"-1\""},
        BadCase{"postgresql://h:5x/d", "invalid port \"5x\""},
        BadCase{"postgresql://a,b/d", "several hosts"}, BadCase{"host=a,b", "several hosts"},
        BadCase{"postgresql://h/d?sslmode", "\"sslmode\" is not keyword=value"},
        BadCase{"postgresql://h/d?a=b=c", "\"a\" is not keyword=value"},
        BadCase{"postgresql://h/%zz", "invalid percent-encoded token in the dbname"},
        BadCase{"postgresql://u:p%zz@h/d", "invalid percent-encoded token in the password"},
        BadCase{"postgresql://h/d?x%4=1", "invalid percent-encoded token in the parameter name"},
        BadCase{"postgresql://h/d%00", "forbidden value %00 in the dbname"},
        BadCase{"postgresql://[::1/d", "invalid IPv6 host address"},
        BadCase{"Host=x", "invalid keyword \"Host\""}, BadCase{"=x", "invalid keyword \"\""},
        BadCase{"application_name='a;b'", "contains ';'"}));

TEST(LineDatabaseConnectOptions, QuoteEveryValueAndBoundTheConnectTime) {
    ConnectionSettings settings =
        Settings("h", -1, "u", "secret", "d", {Option("application_name", "it's a\\b c")});
    EXPECT_EQ(linedatabase::ConnectOptions(settings),
              QStringLiteral("application_name='it\\'s a\\\\b c';connect_timeout=5"));

    settings.options.append(Option("connect_timeout", "2"));
    EXPECT_EQ(linedatabase::ConnectOptions(settings),
              QStringLiteral("application_name='it\\'s a\\\\b c';connect_timeout='2'"));
}

TEST(LineDatabaseDescribe, NamesWhereItLeadsButNeverThePassword) {
    EXPECT_EQ(linedatabase::Describe(Settings("db.line", 5433, "bench", "secret", "line")),
              QStringLiteral("bench@db.line:5433/line"));
    EXPECT_EQ(linedatabase::Describe(Settings("::1", -1, "", "secret", "line")),
              QStringLiteral("[::1]/line"));
}

} // namespace
