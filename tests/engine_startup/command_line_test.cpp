// The command line: only an argument equal to "/dumpotp", in any case, turns the OTP dump on.
#include "app/app_startup.h"
#include "app/command_line.h"
#include "app/single_instance.h"
#include "tests/support/qt_print.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One argument list and whether the OTP dump option must be found in it.
struct DumpOtpCase {
    QStringList arguments; // the program path first
    bool dumpOtp;
};

TEST(CommandLineTest, DumpOtpIsRecognisedInAnyCaseAndNothingElse) {
    const QString tool = QStringLiteral("tool");
    // Matching ignores case but is otherwise exact: a trailing space, suffix, value, other leading
    // sign or missing slash all fail; the option may follow other arguments; the first element is
    // never read as an argument; an empty list gives false.
    const DumpOtpCase cases[] = {
        {{tool, QStringLiteral("/dumpotp")}, true},
        {{tool, QStringLiteral("/DUMPOTP")}, true},
        {{tool, QStringLiteral("/DumpOtp")}, true},
        {{tool, QStringLiteral("other"), QStringLiteral("/dUmPoTp")}, true},
        {{tool, QStringLiteral("/dumpotpx")}, false},
        {{tool, QStringLiteral("/dumpotp ")}, false},
        {{tool, QStringLiteral("dumpotp")}, false},
        {{tool, QStringLiteral("-dumpotp")}, false},
        {{tool, QStringLiteral("/dump otp")}, false},
        {{tool, QStringLiteral("/dumpotp=1")}, false},
        {{QStringLiteral("/dumpotp")}, false}, // the program path is not an argument
        {{tool}, false},
        {{}, false},
    };
    for (const DumpOtpCase& c : cases) {
        EXPECT_EQ(commandline::HasDumpOtpOption(c.arguments), c.dumpOtp)
            << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineTest, HubLibraryOptionTakesTheValueAfterItOrAfterItsEqualsSign) {
    const QString tool = QStringLiteral("tool");
    const QString option = QStringLiteral("--hub-library");
    // An argument list and the library value expected from it, nullopt when none is given.
    const struct {
        QStringList arguments;
        // Cases: a separate value or one after "="; with two options the last wins; a missing or
        // empty value, or one glued on without "=", gives nullopt.
        std::optional<QString> library;
    } cases[] = {
        {{tool, option, QStringLiteral("usb")}, QStringLiteral("usb")},
        {{tool, QStringLiteral("/dumpotp"), QStringLiteral("--hub-library=/opt/vendor")},
         QStringLiteral("/opt/vendor")},
        {{tool, option, QStringLiteral("usb"), option, QStringLiteral("sim")},
         QStringLiteral("sim")}, // the last one counts
        {{tool, option}, std::nullopt},
        {{tool, QStringLiteral("--hub-library=")}, std::nullopt},
        {{tool, QStringLiteral("--hub-libraryusb")}, std::nullopt},
        {{option, QStringLiteral("usb")}, std::nullopt}, // the program path is not an argument
        {{tool}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(commandline::HubLibraryOption(c.arguments), c.library)
            << ::testing::PrintToString(c.arguments);
    }
}

TEST(CommandLineTest, StartupSetsTheFlagFromTheArguments) {
    // The flag is shared state, so it is reset here and an earlier test cannot decide the outcome.
    commandline::SetOtpDumpFlag(false);
    SingleInstanceGuard guard;
    // BeginApplication must get the guard's lock before the arguments are read; see the refused
    // start in the single-instance tests.
    ASSERT_TRUE(BeginApplication(guard, {QStringLiteral("tool"), QStringLiteral("/DUMPOTP")}));
    EXPECT_TRUE(commandline::OtpDumpFlag());
}

TEST(CommandLineTest, StartupLeavesTheFlagOffForALongerArgument) {
    commandline::SetOtpDumpFlag(false);
    SingleInstanceGuard guard;
    // "/dumpotpx" is not the option, so the flag stays off.
    ASSERT_TRUE(BeginApplication(guard, {QStringLiteral("tool"), QStringLiteral("/dumpotpx")}));
    EXPECT_FALSE(commandline::OtpDumpFlag());
}

} // namespace
