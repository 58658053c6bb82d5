// Choosing the hub library: the setting "HubLibrary", the runner's --hub-library before it,
// TESSARO_LIB_DIR before both; a vendor's folder without a parser programs with the tool's.
#include "app/settings_store.h"
#include "tests/support/cli_process.h"
#include "tests/support/files.h"
#include "tests/support/sim_bench.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace testsupport {
namespace {

// The library file the last start-up of the trace log loaded.
QString LastLibraryLoaded() {
    const QStringList lines = QString::fromUtf8(ReadBytes(u"TessaroKDXToolLog.txt"_s)).split(u'\n');
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const qsizetype from = it->indexOf(u"hub library: "_s);
        const qsizetype file = it->lastIndexOf(u" from "_s);
        if (from >= 0 && file > from) {
            return it->mid(file + 6).trimmed();
        }
    }
    return QString();
}

TEST(RunnerHubLibraryTest, SettingCommandLineAndLibDirChooseInThatOrder) {
    // A vendor's folder: a library of its own (here a copy of the simulated bench), no parser.
    const QString vendor = QDir::current().absoluteFilePath(u"vendor"_s);
    ASSERT_TRUE(QDir().mkpath(vendor));
    const QString vendorLibrary = vendor + u"/libTessaroKDXLib.so"_s;
    const QString toolLibrary = QStringLiteral(TESSARO_BIN_DIR "/libTessaroKDXLib.so");
    ASSERT_TRUE(QFile::copy(toolLibrary, vendorLibrary));
    ASSERT_TRUE(settingsstore::WriteText(settingsstore::kHubLibraryKey, vendor));
    const QString tcf = CopyExampleTopology();
    ASSERT_FALSE(tcf.isEmpty());
    const EnvChanges noLibDir = {{u"TESSARO_LIB_DIR"_s, QString()}};

    // The setting: the vendor's library, with the tool's own parser for the blocks.
    CliResult result = RunCli({u"program"_s, tcf}, noLibDir);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0) << result.out.toStdString() << result.err.toStdString();
    EXPECT_EQ(LastLibraryLoaded(), vendorLibrary);

    // --hub-library before the setting.
    result = RunCli({u"tree"_s, u"--hub-library"_s, u"sim"_s}, noLibDir);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(LastLibraryLoaded(), toolLibrary);

    // TESSARO_LIB_DIR before both.
    result = RunCli({u"tree"_s, u"--hub-library"_s, vendor},
                    {{u"TESSARO_LIB_DIR"_s, QStringLiteral(TESSARO_BIN_DIR)}});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(LastLibraryLoaded(), toolLibrary);
}

} // namespace
} // namespace testsupport
