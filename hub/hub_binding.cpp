/*
 * Loads the hub library through a handle of its own, then binds each export of HUBABI_EXPORTS into
 * an entry table whose slots start out as their fallbacks. It records in provided_ which exports
 * were found, and reads the library's self-description once. When the load fails, the loader's
 * error comes back and no binding is made. EntriesOf hands out a shared table of fallbacks when
 * there is no binding.
 */
#include "hub/hub_binding.h"

namespace {

constexpr const char* kNoCreateDeviceTree = "Cannot get the address of CreateDeviceTreeUI function";
constexpr const char* kNoFinishedUsingDeviceTree =
    "Cannot get address of FinishedUsingDeviceTreeUI function";

HubLibraryDescription Describe(const LoadedLibrary& library, const HubEntryPoints& entries) {
    HubLibraryDescription description;
    description.file = library.FileName();
    hubabi::LibraryInfo info{};
    // structSize tells the library how much of the zeroed struct it may fill. Any answer but 1,
    // including the fallback's 0, leaves the defaults: an empty name and programsHubs true.
    info.structSize = sizeof(info);
    if (entries.GetLibraryInfo(&info) == 1) {
        const auto text = [](const char16_t* units) {
            std::size_t length = 0;
            // The count stops at kLibraryTextUnits, so a text without a terminator is read no
            // further than its array.
            while (length < hubabi::kLibraryTextUnits && units[length] != u'\0') {
                ++length;
            }
            return QString::fromUtf16(units, static_cast<qsizetype>(length)).trimmed();
        };
        description.name = text(info.name);
        description.version = text(info.version);
        description.programsHubs = (info.flags & hubabi::kLibraryProgramsHubs) != 0;
    }
    return description;
}

// Binds `slot` to the library's export `e`, or leaves its fallback; true when it was found.
template <typename Fn> bool Bind(const LoadedLibrary& library, hubabi::Export e, Fn& slot) {
    // When the export is not found, the slot keeps its fallback and Load records false in
    // provided_.
    const auto resolved = library.Resolve<Fn>(hubabi::ExportName(e));
    if (resolved == nullptr) {
        return false;
    }
    slot = resolved;
    return true;
}

} // namespace

HubBinding::HubBinding() : library_(QString::fromLatin1(hubabi::kLibraryName)) {}

HubBinding::~HubBinding() = default;

Expected<std::unique_ptr<HubBinding>> HubBinding::Load() {
    std::unique_ptr<HubBinding> binding(new HubBinding());
    if (Expected<void> loaded = binding->library_.Load(); !loaded) {
        return loaded.Error();
    }
// Expands once per export, in table order; each bit's index is the export's Export enumerator.
#define HUBABI_BIND(name, result, parameters, fallback)                                            \
    binding->provided_[static_cast<std::size_t>(hubabi::Export::name)] =                           \
        Bind(binding->library_, hubabi::Export::name, binding->entries_.name);
    HUBABI_EXPORTS(HUBABI_BIND)
#undef HUBABI_BIND
    binding->description_ = Describe(binding->library_, binding->entries_);
    return binding;
}

const HubEntryPoints& HubBinding::EntriesOf(const HubBinding* binding) {
    static const HubEntryPoints fallbacks;
    return binding != nullptr ? binding->entries_ : fallbacks;
}

bool HubBinding::Provides(hubabi::Export e) const {
    return provided_[static_cast<std::size_t>(e)];
}

QString HubBinding::MissingTreeEntryPoint() const {
    // Only the first missing entry point is named, with CreateDeviceTreeUI checked first.
    if (!Provides(hubabi::Export::CreateDeviceTreeUI)) {
        return QString::fromLatin1(kNoCreateDeviceTree);
    }
    if (!Provides(hubabi::Export::FinishedUsingDeviceTreeUI)) {
        return QString::fromLatin1(kNoFinishedUsingDeviceTree);
    }
    return QString();
}

void HubBinding::Unload() {
    library_.Unload();
}
