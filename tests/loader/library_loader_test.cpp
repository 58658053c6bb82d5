/*
 * Tests the loader that turns a hub library name in Windows form into a Linux shared object name,
 * picks its folder and loads it, and the binding that wraps the loaded library's exports. Paths
 * come from `ResolveLibraryPath`, fed either by the `TESSARO_LIB_DIR` environment variable or by
 * `SearchPlaces` (folder, choice, program folder); the choice itself comes from the command line
 * or the settings store. `LoadedLibrary` handles are checked for loading, resolving and unloading
 * against fake libraries. `HubBinding` fills in fallbacks for exports a library lacks. Several
 * tests set or unset `TESSARO_LIB_DIR` for the whole process, so later tests in the same process
 * see that value.
 */
#include "app/settings_store.h"
#include "hub/hub_abi.h"
#include "hub/hub_binding.h"
#include "hub/library_loader.h"
#include "hub/parser_abi.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using FakeLoadCountFn = int32_t (*)();

// Reads the variable afresh on each call, so it reflects any `qputenv` or `qunsetenv` made earlier
// in the process; it is empty when the variable is unset.
QString LibDir() {
    return QString::fromLocal8Bit(qgetenv("TESSARO_LIB_DIR"));
}

// The cases give the rule: a trailing `.dll` is dropped in any case (`Other.DLL` becomes
// `libOther.so`), then `lib` and `.so` are added; a name without the suffix only gets the prefix
// and the suffix.
TEST(LibraryLoaderTest, PlatformFileNameDropsTheDllSuffix) {
    const struct {
        const char* original;
        const char* platform;
    } cases[] = {
        {"TessaroKDXLib.dll", "libTessaroKDXLib.so"},
        {"ConfigFileParserDLL.dll", "libConfigFileParserDLL.so"},
        {"Other.DLL", "libOther.so"},
        {"NoSuffix", "libNoSuffix.so"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(libraryloader::PlatformFileName(QString::fromLatin1(c.original)),
                  QString::fromLatin1(c.platform))
            << c.original;
    }
}

// With the variable set, the platform name is joined to that folder, giving for example
// `<dir>/libFakeHubComplete.so`.
TEST(LibraryLoaderTest, LibDirDecidesTheAbsolutePath) {
    ASSERT_FALSE(LibDir().isEmpty()) << "the test launcher sets TESSARO_LIB_DIR";
    const QString path = libraryloader::ResolveLibraryPath(QStringLiteral("FakeHubComplete.dll"));
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    EXPECT_EQ(path, QDir(LibDir()).absoluteFilePath(QStringLiteral("libFakeHubComplete.so")));
}

TEST(LibraryLoaderTest, ProgramFolderIsUsedWithoutLibDir) {
    // This removes the variable for the rest of the process, not only for this test.
    qunsetenv("TESSARO_LIB_DIR");
    // The test program does not sit beside a libNotThere.so, so the system path is left.
    EXPECT_EQ(libraryloader::ResolveLibraryPath(QStringLiteral("NotThere.dll")),
              QStringLiteral("libNotThere.so"));
}

// An empty file standing for a library.
void Touch(const QString& path) {
    // `mkpath` creates every missing parent folder; an `ASSERT` in a void helper returns only from
    // the helper, not from the calling test.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    // Opening for writing creates the file empty; it is closed when `file` leaves scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(LibraryLoaderTest, EveryChoiceFindsItsFolderInABuildTreeAndAnInstallation) {
    const QString root = QDir::current().absoluteFilePath(QStringLiteral("layouts"));
    const QString hub = QStringLiteral("/libTessaroKDXLib.so");
    const QString parser = QStringLiteral("/libConfigFileParserDLL.so");
    // A build tree: the simulated libraries beside the programs, the udev library in usb/.
    const QString build = root + QStringLiteral("/build/bin");
    // An installation: programs in PREFIX/bin, the libraries in a folder each below
    // PREFIX/lib/<triplet>/tessaro-kdx.
    const QString prefix = root + QStringLiteral("/usr");
    // The install folder macro is pasted by adjacent string literal concatenation, so it must
    // expand to a string literal.
    const QString installed = prefix + QStringLiteral("/" TESSARO_LIBRARY_INSTALL_DIR);
    // Vendors' folders, with a parser of their own and without.
    const QString vendor = root + QStringLiteral("/vendor");
    const QString bare = root + QStringLiteral("/bare");
    // `bare` holds only a hub library, so its cases show where the parser is found when a chosen
    // folder lacks one.
    const QStringList files = {build + hub,
                               build + parser,
                               build + QStringLiteral("/usb") + hub,
                               installed + QStringLiteral("/sim") + hub,
                               installed + QStringLiteral("/sim") + parser,
                               installed + QStringLiteral("/usb") + hub,
                               vendor + hub,
                               vendor + parser,
                               bare + hub};
    for (const QString& file : files) {
        Touch(file);
    }
    // `libDir` and `nowhere` are never created: the expected paths show that the variable is
    // trusted without checking, and what is reported when nothing exists.
    const QString libDir = root + QStringLiteral("/libdir");
    const QString nowhere = root + QStringLiteral("/nowhere");
    const QString unbuilt = root + QStringLiteral("/" TESSARO_LIBRARY_INSTALL_DIR "/usb");

    // Each row gives the program's folder, the choice (`sim`, `usb` or a folder path), an optional
    // library folder, and the two paths expected back.
    const struct {
        QString program;
        QString choice;
        QString libDir;
        QString hub;    // the hub library's path
        QString parser; // the parser library's path
    } cases[] = {
        {build, QStringLiteral("sim"), {}, build + hub, build + parser},
        {build, QStringLiteral("usb"), {}, build + QStringLiteral("/usb") + hub, build + parser},
        {build, vendor, {}, vendor + hub, vendor + parser},
        {build, bare, {}, bare + hub, build + parser},
        {prefix + QStringLiteral("/bin"),
         QStringLiteral("sim"),
         {},
         installed + QStringLiteral("/sim") + hub,
         installed + QStringLiteral("/sim") + parser},
        {prefix + QStringLiteral("/bin"),
         QStringLiteral("usb"),
         {},
         installed + QStringLiteral("/usb") + hub,
         installed + QStringLiteral("/sim") + parser},
        {prefix + QStringLiteral("/bin"),
         bare,
         {},
         bare + hub,
         installed + QStringLiteral("/sim") + parser},
        // TESSARO_LIB_DIR decides alone, for both libraries.
        {prefix + QStringLiteral("/bin"), QStringLiteral("usb"), libDir, libDir + hub,
         libDir + parser},
        // Nothing installed: the load fails naming where the library was looked for.
        {nowhere, QStringLiteral("usb"), {}, unbuilt + hub, parser.mid(1)},
    };
    // Example from the last row: the program sits in `layouts/nowhere`, so its parent `layouts` is
    // taken as the prefix and the hub path becomes `layouts/<install
    // dir>/usb/libTessaroKDXLib.so`. The parser is expected as `parser.mid(1)`, the bare
    // `libConfigFileParserDLL.so` with its slash dropped, which is left to the system search path.
    for (const auto& c : cases) {
        // Adds the row's program, choice and folder to any failure reported in this iteration.
        SCOPED_TRACE(QString(c.program + u' ' + c.choice + u' ' + c.libDir).toStdString());
        const libraryloader::SearchPlaces places{c.libDir, c.choice, c.program};
        EXPECT_EQ(
            libraryloader::ResolveLibraryPath(QString::fromLatin1(hubabi::kLibraryName), places),
            c.hub);
        EXPECT_EQ(libraryloader::ResolveLibraryPath(QString::fromLatin1(hubabi::kParserLibraryName),
                                                    places),
                  c.parser);
    }
}

// The precedence is: with nothing set the choice is `sim`, a stored setting overrides that, and a
// command line choice overrides the setting. The padded `" sim "` shows the command line value is
// trimmed, and setting an empty string clears it so the setting applies again.
TEST(LibraryLoaderTest, TheCommandLineChoosesBeforeTheSettingAndSimIsTheDefault) {
    EXPECT_EQ(libraryloader::HubLibraryChoice(), QStringLiteral("sim"));
    ASSERT_TRUE(settingsstore::WriteText(settingsstore::kHubLibraryKey, QStringLiteral("usb")));
    EXPECT_EQ(libraryloader::HubLibraryChoice(), QStringLiteral("usb"));
    libraryloader::SetCommandLineChoice(QStringLiteral(" sim "));
    EXPECT_EQ(libraryloader::HubLibraryChoice(), QStringLiteral("sim"));
    libraryloader::SetCommandLineChoice(QString());
    EXPECT_EQ(libraryloader::HubLibraryChoice(), QStringLiteral("usb"));

    // Created relative to the current folder so that the choice `vendor` names an existing folder.
    // `ChoiceProblem` returns empty text for a usable choice; the `USB` row shows the named
    // choices are case sensitive.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("vendor")));
    const struct {
        const char* choice;
        bool usable;
    } choices[] = {{"sim", true}, {"usb", true}, {"vendor", true}, {"no-such-folder", false},
                   {"", false},   {"USB", false}};
    for (const auto& c : choices) {
        EXPECT_EQ(libraryloader::ChoiceProblem(QString::fromLatin1(c.choice)).isEmpty(), c.usable)
            << c.choice;
    }
}

TEST(LibraryLoaderTest, CompleteLibraryLoadsAndResolvesEveryExport) {
    LoadedLibrary library(QStringLiteral("FakeHubComplete.dll"));
    ASSERT_TRUE(library.Load()) << library.ErrorString().toStdString();
    for (const char* name : hubabi::kExportNames) {
        EXPECT_NE(library.ResolveAddress(name), nullptr) << name;
    }
    // The complete fake answers 4 from `GetStorageMode`, proving the resolved pointer calls into
    // the library.
    EXPECT_EQ(library.Resolve<GetStorageModeFn>("GetStorageMode")(0, 0), 4);
}

TEST(LibraryLoaderTest, MissingExportIsAResult) {
    LoadedLibrary library(QStringLiteral("FakeHubLacking.dll"));
    ASSERT_TRUE(library.Load()) << library.ErrorString().toStdString();
    // A lacking export yields a null address while the load itself still succeeds.
    EXPECT_EQ(library.ResolveAddress("DumpOTP"), nullptr);
    EXPECT_NE(library.ResolveAddress("CreateDeviceTreeUI"), nullptr);
}

TEST(LibraryLoaderTest, MissingLibraryIsAResult) {
    LoadedLibrary library(QStringLiteral("NoSuchLibrary.dll"));
    // A missing file fails `Load` with error text, and resolving on the unloaded handle gives null
    // instead of failing.
    EXPECT_FALSE(library.Load());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.ErrorString().isEmpty());
    EXPECT_EQ(library.ResolveAddress("CreateDeviceTreeUI"), nullptr);
}

TEST(LibraryLoaderTest, EveryHandleReachesTheSameLibrary) {
    LoadedLibrary first(QStringLiteral("FakeHubComplete.dll"));
    LoadedLibrary second(QStringLiteral("FakeHubComplete.dll"));
    ASSERT_TRUE(first.Load());
    ASSERT_TRUE(second.Load());
    EXPECT_EQ(first.ResolveAddress("GetHubStatus"), second.ResolveAddress("GetHubStatus"));
    // The fake's counter reads 1 after two `Load` calls, so both handles share one loaded image,
    // as the equal addresses also show.
    EXPECT_EQ(first.Resolve<FakeLoadCountFn>("FakeLoadCount")(), 1);
    // Letting go of one handle keeps the library for the other.
    first.Unload();
    ASSERT_TRUE(second.IsLoaded());
    EXPECT_EQ(second.Resolve<GetStorageModeFn>("GetStorageMode")(1, 1), 4);
}

// Binds the hub library with `fake` standing under the library's own name in a folder of the
// sandbox.
std::unique_ptr<HubBinding> BindFake(const char* fake) {
    // The fake is copied into a folder named after it, under the hub library's own platform name,
    // and `TESSARO_LIB_DIR` is pointed there. `HubBinding::Load`, which asks for the hub name,
    // then loads the fake; the variable stays set afterwards.
    const QString folder = QDir::current().absoluteFilePath(QString::fromLatin1(fake));
    const QString name = QString::fromLatin1(fake);
    EXPECT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(QFile::copy(QDir(LibDir()).absoluteFilePath(libraryloader::PlatformFileName(name)),
                            QDir(folder).absoluteFilePath(libraryloader::PlatformFileName(
                                QString::fromLatin1(hubabi::kLibraryName)))));
    qputenv("TESSARO_LIB_DIR", folder.toLocal8Bit());
    Expected<std::unique_ptr<HubBinding>> bound = HubBinding::Load();
    // A failed load yields null, which the callers' `ASSERT_NE` turns into a stopped test.
    return bound ? std::move(*bound) : nullptr;
}

TEST(HubBindingTest, EveryExportOfACompleteLibraryIsTheLibrarys) {
    const std::unique_ptr<HubBinding> binding = BindFake("FakeHubComplete.dll");
    ASSERT_NE(binding, nullptr);
    // Walks every enumerator from 0 to `kExportCount` minus 1, relying on the enum being
    // contiguous and in the same order as `kExportNames`.
    for (std::size_t i = 0; i < hubabi::kExportCount; ++i) {
        EXPECT_TRUE(binding->Provides(static_cast<hubabi::Export>(i))) << hubabi::kExportNames[i];
    }
    EXPECT_TRUE(binding->MissingTreeEntryPoint().isEmpty());
    const HubEntryPoints& library = binding->Entries();
    // These are the fixed answers of the complete fake, for example status 3 and port 7.
    EXPECT_EQ(library.IsProgrammerManagerRunning(), 1);
    EXPECT_EQ(library.SetStorageMode(0, 1, 0), 0);
    EXPECT_EQ(library.GetHubStatus(0, 1), 3);
    EXPECT_EQ(library.CanDeviceBeRemoved(0, 1), 1);
    EXPECT_EQ(library.SetConfigurationBlock(0, 1, nullptr, 0), 0);
    EXPECT_EQ(library.GetDevicePortNumber(0, 1), 7);
    // It does not describe itself: the tool takes it for one that programs hubs.
    EXPECT_TRUE(binding->Description().name.isEmpty());
    EXPECT_TRUE(binding->Description().programsHubs);
    EXPECT_TRUE(binding->Description().file.endsWith(QStringLiteral("/libTessaroKDXLib.so")));
}

TEST(HubBindingTest, MissingExportsAnswerAsWithoutALibrary) {
    const std::unique_ptr<HubBinding> binding = BindFake("FakeHubLacking.dll");
    ASSERT_NE(binding, nullptr);
    const HubEntryPoints& bound = binding->Entries();
    // `EntriesOf(nullptr)` gives the fallbacks alone; each row checks that a missing export in the
    // bound library answers exactly as the fallback does, and both equal the expected value.
    const HubEntryPoints& none = HubBinding::EntriesOf(nullptr);
    const struct {
        hubabi::Export e;
        int32_t answer;         // of the binding
        int32_t withoutLibrary; // of the fallbacks alone
        int32_t expected;
    } cases[] = {
        {hubabi::Export::IsProgrammerManagerRunning, bound.IsProgrammerManagerRunning(),
         none.IsProgrammerManagerRunning(), 0},
        {hubabi::Export::GetStorageMode, bound.GetStorageMode(0, 1), none.GetStorageMode(0, 1),
         hubabi::kStorageNone},
        {hubabi::Export::SetStorageMode, bound.SetStorageMode(0, 1, 0),
         none.SetStorageMode(0, 1, 0), 2},
        {hubabi::Export::GetHubStatus, bound.GetHubStatus(0, 1), none.GetHubStatus(0, 1),
         hubabi::kStatusNewUnprogrammed},
        {hubabi::Export::CanDeviceBeRemoved, bound.CanDeviceBeRemoved(0, 1),
         none.CanDeviceBeRemoved(0, 1), 0},
        {hubabi::Export::GetDevicePortNumber, bound.GetDevicePortNumber(0, 1),
         none.GetDevicePortNumber(0, 1), 0},
        {hubabi::Export::GetLibraryInfo, bound.GetLibraryInfo(nullptr),
         none.GetLibraryInfo(nullptr), 0},
    };
    for (const auto& c : cases) {
        const char* name = hubabi::ExportName(c.e);
        EXPECT_FALSE(binding->Provides(c.e)) << name;
        EXPECT_EQ(c.answer, c.expected) << name;
        EXPECT_EQ(c.withoutLibrary, c.expected) << name;
    }
    // Calls with 0 for success fail; calls without result do nothing.
    EXPECT_NE(bound.StartProgrammerManager(1), 0);
    EXPECT_NE(bound.SetConfigurationBlock(0, 1, nullptr, 0), 0);
    // The `GetUUID` fallback reports failure with a negative value rather than a nonzero one.
    EXPECT_LT(bound.GetUUID(0, 1, nullptr, 0), 0);
    bound.SetValidationMethod(0, 1, hubabi::kValidateVerify);
    bound.DumpOTP(u"path", 4, u"name", u"1-1-1");
    EXPECT_FALSE(binding->Provides(hubabi::Export::DumpOTP));
    // What the library has stays its own.
    EXPECT_TRUE(binding->Provides(hubabi::Export::StopProgrammerManager));
    EXPECT_EQ(bound.StopProgrammerManager(), 0);
}

TEST(HubBindingTest, NoLibraryNoBinding) {
    ASSERT_TRUE(QDir().mkpath(QStringLiteral("empty")));
    qputenv("TESSARO_LIB_DIR",
            QDir::current().absoluteFilePath(QStringLiteral("empty")).toLocal8Bit());
    // The folder exists but holds no library, so `Load` returns an error with text and no binding.
    const Expected<std::unique_ptr<HubBinding>> bound = HubBinding::Load();
    ASSERT_FALSE(bound.HasValue());
    EXPECT_FALSE(bound.Error().text.isEmpty());
}

} // namespace
