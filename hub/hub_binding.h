// One binding to the hub programmer library: a handle of its own on the library and every
// export of HUBABI_EXPORTS, resolved once. An export the library lacks is bound to its
// fallback, so callers call every entry point without checking it, and ask Provides() only
// where a missing export changes what the tool does.
#pragma once

#include "base/expected.h"
#include "hub/hub_abi.h"
#include "hub/library_loader.h"

#include <QString>

#include <bitset>
#include <memory>
#include <type_traits>

// What the tool knows about a loaded hub library.
struct HubLibraryDescription {
    QString file; // the path it was loaded from
    QString name; // empty: the library does not describe itself (GetLibraryInfo)
    QString version;
    bool programsHubs = true;
};

namespace hubbinding {

// The call that stands in for a missing export: it answers `kFallback` (nothing for a call
// without result).
template <typename Fn, auto kFallback> struct Fallback;
template <typename Result, typename... Args, auto kFallback>
struct Fallback<Result (*)(Args...), kFallback> {
    static_assert(std::is_void_v<Result> ==
                      std::is_same_v<std::remove_cv_t<decltype(kFallback)>, hubabi::NoAnswer>,
                  "a call without result falls back to kNoAnswer, and only such a call");
    static Result Call(Args...) {
        if constexpr (!std::is_void_v<Result>) {
            return kFallback;
        }
    }
};

} // namespace hubbinding

// The entry points of one binding; a default-made table holds every fallback (no library).
struct HubEntryPoints {
#define HUBABI_ENTRY_POINT(name, result, parameters, fallback)                                     \
    name##Fn name = &hubbinding::Fallback<name##Fn, fallback>::Call;
    HUBABI_EXPORTS(HUBABI_ENTRY_POINT)
#undef HUBABI_ENTRY_POINT
};

class HubBinding {
public:
    // Loads "TessaroKDXLib.dll" through a handle of its own and binds every export; the
    // loader's own words when the library cannot be loaded. A binding is never null.
    static Expected<std::unique_ptr<HubBinding>> Load();
    // The entry points of `binding`, or the fallbacks without one.
    static const HubEntryPoints& EntriesOf(const HubBinding* binding);

    // Letting go of a binding leaves the library loaded: other handles may use it.
    ~HubBinding();
    HubBinding(const HubBinding&) = delete;
    HubBinding& operator=(const HubBinding&) = delete;

    const HubEntryPoints& Entries() const { return entries_; }
    // The library's own description, read once when it was bound.
    const HubLibraryDescription& Description() const { return description_; }
    // Whether the library exports `e` itself rather than the fallback standing in for it.
    bool Provides(hubabi::Export e) const;
    // The error text when the library lacks an entry point of the device tree, which nothing
    // can stand in for; empty when it has both.
    QString MissingTreeEntryPoint() const;
    // Unloads the library (the handles of other bindings keep it loaded).
    void Unload();

private:
    HubBinding();

    LoadedLibrary library_;
    HubEntryPoints entries_;
    std::bitset<hubabi::kExportCount> provided_;
    HubLibraryDescription description_;
};
