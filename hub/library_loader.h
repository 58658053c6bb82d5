// Loads the vendor libraries by their original names. One place turns an original name such
// as "TessaroKDXLib.dll" into one absolute path of the platform's file name, so every handle
// in the process reaches the same library.
//
// Where the libraries are looked for:
//   - the folder named by TESSARO_LIB_DIR, when it is set (both libraries; the tests use it);
//   - else the hub library chosen by --hub-library, else by the setting "HubLibrary", else
//     "sim": "sim" and "usb" are the libraries that come with the tool, anything else is a
//     folder holding a vendor's libTessaroKDXLib.so. The parser library is taken from the
//     chosen folder when it holds one, else from the simulated library's folder.
// The libraries that come with the tool are found from the program's own folder: in a build
// tree "sim" is the program's folder and "usb" its subfolder usb/; installed (programs in
// PREFIX/bin) they are PREFIX/lib/<multiarch triplet>/tessaro-kdx/sim and .../usb.
#pragma once

#include "base/expected.h"

#include <QLibrary>
#include <QString>

namespace libraryloader {

inline constexpr const char* kLibDirVariable = "TESSARO_LIB_DIR";
inline constexpr const char* kSimChoice = "sim";
inline constexpr const char* kUsbChoice = "usb";

// "TessaroKDXLib.dll" -> "libTessaroKDXLib.so" (the platform's file name of the library).
QString PlatformFileName(const QString& originalName);

// What decides where a library is loaded from.
struct SearchPlaces {
    QString libDir;        // TESSARO_LIB_DIR; empty when it is not set
    QString hubChoice;     // "sim", "usb" or a folder
    QString programFolder; // the running program's folder
};

// The folder of a hub library that comes with the tool ("sim" or "usb") for a program in
// `programFolder`: the build tree's folder when it holds the library, else the installed one
// (which may not exist either; a load from it then fails naming it).
QString BundledFolder(const QString& name, const QString& programFolder);

// The folder the hub library is loaded from.
QString HubLibraryFolder(const SearchPlaces& places);

// The path every load of `originalName` uses (absolute unless only the system's library path
// is left, which happens for the simulated libraries only).
QString ResolveLibraryPath(const QString& originalName, const SearchPlaces& places);
QString ResolveLibraryPath(const QString& originalName); // with CurrentPlaces()

// This process's places: TESSARO_LIB_DIR, HubLibraryChoice() and the program's folder.
SearchPlaces CurrentPlaces();

// The hub library chosen on the command line (empty: none given).
void SetCommandLineChoice(const QString& choice);
// The command line's choice, else the setting "HubLibrary", else "sim".
QString HubLibraryChoice();
// Why `choice` cannot name a hub library ("sim", "usb" or an existing folder); empty when it
// can.
QString ChoiceProblem(const QString& choice);

} // namespace libraryloader

// One handle on a library. Handles on the same library share it: it is unloaded when the
// last handle lets go. A missing library or export is a result, never a crash.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const QString& originalName);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // The loader's own words when it does not load.
    Expected<void> Load();
    bool IsLoaded() const;
    void Unload();
    // The path the library is loaded from.
    QString FileName() const;

    // The export `name` as a function pointer of type Fn; null when it or the library is
    // missing.
    template <typename Fn> Fn Resolve(const char* name) const {
        return reinterpret_cast<Fn>(ResolveAddress(name));
    }
    QFunctionPointer ResolveAddress(const char* name) const;

    // What went wrong last (a load, or the resolving of an export), in the loader's words.
    QString ErrorString() const;

private:
    mutable QLibrary library_;
};

// A library loaded for the length of one operation: unloaded when it goes, whichever way the
// operation ends (the handles of others keep it loaded).
class ScopedLibrary final : public LoadedLibrary {
public:
    using LoadedLibrary::LoadedLibrary;
    ~ScopedLibrary() { Unload(); }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;
};
