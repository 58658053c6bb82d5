/*
 * Turns a library's original name into the one path every LoadedLibrary handle loads from, and
 * wraps QLibrary to load, resolve and unload. ResolveLibraryPath uses TESSARO_LIB_DIR when it is
 * set, else the folder that HubLibraryFolder derives from the hub choice. CurrentPlaces reads
 * these inputs fresh on each resolve, so SetCommandLineChoice counts only for resolves made after
 * it. A failed load becomes Problem::Failed carrying QLibrary's error text.
 */
#include "hub/library_loader.h"

#include "app/settings_store.h"
#include "hub/hub_abi.h"
#include "hub/parser_abi.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace libraryloader {

namespace {

// The installed libraries' folder relative to the install prefix (the build sets it).
#ifndef TESSARO_LIBRARY_INSTALL_DIR
#define TESSARO_LIBRARY_INSTALL_DIR "lib/tessaro-kdx"
#endif

QString& CommandLineChoice() {
    static QString choice;
    return choice;
}

QString HubFileName() {
    return PlatformFileName(QString::fromLatin1(hubabi::kLibraryName));
}

bool HoldsFile(const QString& folder, const QString& fileName) {
    return !folder.isEmpty() && QFileInfo(QDir(folder).absoluteFilePath(fileName)).isFile();
}

QString ProgramFolder() {
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    // Without an application object (library tests), ask the system for the executable.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // The target of /proc/self/exe is the executable's real path, and its folder is the program
    // folder; the result is empty when that entry does not exist.
    return self.exists() ? QFileInfo(self.symLinkTarget()).absolutePath() : QString();
}

} // namespace

QString PlatformFileName(const QString& originalName) {
    QString base = QFileInfo(originalName).fileName();
    // Any directory part is dropped first, then only a trailing .dll is stripped,
    // case-insensitively: "x/Foo.DLL" and "Foo" both give "libFoo.so".
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive)) {
        base.chop(4);
    }
    return QStringLiteral("lib") + base + QStringLiteral(".so");
}

QString BundledFolder(const QString& name, const QString& programFolder) {
    if (programFolder.isEmpty()) {
        return QString();
    }
    const QDir program(programFolder);
    // For sim, the build-tree folder is the program folder itself; usb is its subfolder. The
    // install fallback is ../<install dir>/<name>, so with the default install dir /usr/bin gives
    // /usr/lib/tessaro-kdx/sim.
    const QString built = name == QLatin1String(kSimChoice)
                              ? program.absolutePath()
                              : QDir::cleanPath(program.absoluteFilePath(name));
    if (HoldsFile(built, HubFileName())) {
        return built;
    }
    return QDir::cleanPath(program.absoluteFilePath(
        QStringLiteral("../") + QString::fromLatin1(TESSARO_LIBRARY_INSTALL_DIR) + u'/' + name));
}

QString HubLibraryFolder(const SearchPlaces& places) {
    if (!places.libDir.isEmpty()) {
        return QDir(places.libDir).absolutePath();
    }
    // An empty choice counts as sim; anything other than sim or usb is taken as a folder path,
    // made absolute against the current directory.
    const QString choice =
        places.hubChoice.isEmpty() ? QString::fromLatin1(kSimChoice) : places.hubChoice;
    if (choice == QLatin1String(kSimChoice) || choice == QLatin1String(kUsbChoice)) {
        return BundledFolder(choice, places.programFolder);
    }
    return QDir(choice).absolutePath();
}

QString ResolveLibraryPath(const QString& originalName, const SearchPlaces& places) {
    const QString fileName = PlatformFileName(originalName);
    if (!places.libDir.isEmpty()) {
        return QDir(places.libDir).absoluteFilePath(fileName);
    }
    const QString folder = HubLibraryFolder(places);
    if (HoldsFile(folder, fileName)) {
        return QDir(folder).absoluteFilePath(fileName);
    }
    const bool simChosen =
        places.hubChoice.isEmpty() || places.hubChoice == QLatin1String(kSimChoice);
    // The parser library falls back to the sim folder, then to the bare file name for the system
    // search, even when a vendor folder was chosen.
    if (PlatformFileName(QString::fromLatin1(hubabi::kParserLibraryName)) == fileName) {
        // A vendor's folder may come without a parser: the tool's own is used then.
        const QString simFolder =
            BundledFolder(QString::fromLatin1(kSimChoice), places.programFolder);
        if (HoldsFile(simFolder, fileName)) {
            return QDir(simFolder).absoluteFilePath(fileName);
        }
        return fileName;
    }
    // A hub library missing under sim, or with no folder at all (empty program folder), falls to
    // the system's library search; a chosen vendor folder keeps its absolute path.
    if (simChosen || folder.isEmpty()) {
        return fileName; // the system's library path
    }
    return QDir(folder).absoluteFilePath(fileName); // not there: the load fails naming it
}

SearchPlaces CurrentPlaces() {
    return {qEnvironmentVariable(kLibDirVariable), HubLibraryChoice(), ProgramFolder()};
}

QString ResolveLibraryPath(const QString& originalName) {
    return ResolveLibraryPath(originalName, CurrentPlaces());
}

void SetCommandLineChoice(const QString& choice) {
    CommandLineChoice() = choice.trimmed();
}

QString HubLibraryChoice() {
    if (!CommandLineChoice().isEmpty()) {
        return CommandLineChoice();
    }
    const QString setting = settingsstore::ReadText(settingsstore::kHubLibraryKey);
    return setting.isEmpty() ? QString::fromLatin1(kSimChoice) : setting;
}

QString ChoiceProblem(const QString& choice) {
    const QString trimmed = choice.trimmed();
    // sim and usb are accepted without checking that their libraries exist; any other choice must
    // be an existing directory now, and whether it holds the library is left to the load.
    if (trimmed == QLatin1String(kSimChoice) || trimmed == QLatin1String(kUsbChoice)) {
        return QString();
    }
    if (trimmed.isEmpty()) {
        return QStringLiteral("no hub library named (sim, usb or a folder)");
    }
    if (!QFileInfo(trimmed).isDir()) {
        return QStringLiteral("%1 is neither sim, usb nor a folder").arg(trimmed);
    }
    return QString();
}

} // namespace libraryloader

LoadedLibrary::LoadedLibrary(const QString& originalName)
    : library_(libraryloader::ResolveLibraryPath(originalName)) {}

LoadedLibrary::~LoadedLibrary() = default; // the library stays loaded; shared with other handles

Expected<void> LoadedLibrary::Load() {
    if (!library_.load()) {
        return Problem::Failed(library_.errorString());
    }
    return {};
}

bool LoadedLibrary::IsLoaded() const {
    return library_.isLoaded();
}

void LoadedLibrary::Unload() {
    if (library_.isLoaded()) {
        library_.unload();
    }
}

QString LoadedLibrary::FileName() const {
    return library_.fileName();
}

QFunctionPointer LoadedLibrary::ResolveAddress(const char* name) const {
    // A null name or an unloaded library gives null without calling resolve, so Resolve<Fn> then
    // yields a null Fn.
    if (name == nullptr || !library_.isLoaded()) {
        return nullptr;
    }
    return library_.resolve(name);
}

QString LoadedLibrary::ErrorString() const {
    return library_.errorString();
}
