/*
 * Replays a parsed bench against a model of which device occupies each position, and returns the
 * first rule broken as a message, or an empty string when every check passes. ValidateBench adds
 * every controller first, then each controller's devices in ascending position, then applies the
 * timeline in the order given, adding arrivals and removing whole subtrees. BenchModel keeps one
 * set of case-folded paths shared by controllers and devices, and one set of uuids. So a path or
 * uuid may appear only once across the whole bench at any moment, and a removed device frees both
 * for later arrivals.
 */
#include "sim/hub/bench_validator.h"

#include "sim/hub/utf16_text.h"
#include "text/utf_text.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace simhub {

namespace {

// Converts to UTF-8 and wraps the result in quotes, replacing each byte below 0x20 with '?'.
// Multi-byte UTF-8 passes unchanged, since all its bytes are 0x80 or higher.
std::string Printable(const std::u16string& text) {
    std::string out = "\"";
    for (const char c : utf::Utf16ToUtf8(text)) {
        if (static_cast<unsigned char>(c) < 0x20) {
            out += '?';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The bench as it stands at one moment of the timeline.
class BenchModel {
public:
    // One occupied position. foldedPath and uuid are kept so that RemoveSubtree can release them
    // from the bench-wide sets.
    struct Entry {
        int32_t parent = 0;
        int32_t port = 0;
        std::u16string foldedPath;
        std::optional<Uuid> uuid;
    };

    // "" or the problem.
    std::string AddController(const ControllerSpec& controller) {
        // Controller paths go into the same set as device paths, so no device may later reuse a
        // controller's path in any letter case.
        const std::u16string folded = FoldCase(controller.path);
        if (!paths_.insert(folded).second) {
            return "device path " + Printable(controller.path) + " is used twice";
        }
        controllers_.emplace_back();
        return {};
    }

    std::size_t ControllerCount() const { return controllers_.size(); }

    // Requires controller < ControllerCount(). Every check runs before anything is inserted, so a
    // refused device leaves the model unchanged. Example: if position 1 sits on port 2 of parent
    // 0, a device at position 4 with parent 0 and port 2 is refused; port 0 skips the port check.
    std::string AddDevice(std::size_t controller, const DeviceSpec& device) {
        auto& positions = controllers_[controller];
        if (positions.count(device.position) != 0) {
            return "position " + std::to_string(device.position) + " is already taken";
        }
        // Requiring parent < position is what lets ValidateBench add devices in ascending position
        // and still find each parent already present.
        if (device.parent >= device.position) {
            return "parent " + std::to_string(device.parent) +
                   " must have a smaller position than the device (" +
                   std::to_string(device.position) + ")";
        }
        if (device.parent != 0 && positions.count(device.parent) == 0) {
            return "parent position " + std::to_string(device.parent) + " holds no device";
        }
        if (device.port != 0) {
            for (const auto& [position, sibling] : positions) {
                if (sibling.parent == device.parent && sibling.port == device.port) {
                    return "port " + std::to_string(device.port) + " of parent " +
                           std::to_string(device.parent) + " is already taken by position " +
                           std::to_string(position);
                }
            }
        }
        const std::u16string folded = FoldCase(device.path);
        if (paths_.count(folded) != 0) {
            return "device path " + Printable(device.path) +
                   " is already used (paths are compared ignoring case)";
        }
        if (device.uuid && uuids_.count(*device.uuid) != 0) {
            return "uuid is already used by another device on the bench";
        }
        paths_.insert(folded);
        if (device.uuid) {
            uuids_.insert(*device.uuid);
        }
        positions[device.position] = Entry{device.parent, device.port, folded, device.uuid};
        return {};
    }

    // Removes the device with this path and everything behind it; false when no device
    // (controllers cannot be removed) has the path.
    bool Remove(const std::u16string& path) {
        // Searches the controllers in order and removes the first device whose folded path
        // matches. It returns right away because the map it is walking has just changed.
        const std::u16string folded = FoldCase(path);
        for (auto& positions : controllers_) {
            for (const auto& [position, entry] : positions) {
                if (entry.foldedPath == folded) {
                    RemoveSubtree(positions, position);
                    return true;
                }
            }
        }
        return false;
    }

private:
    // Collects the children first, since erasing from the map while walking it would break the
    // loop. It then removes them depth-first before the node itself, freeing each path and uuid.
    // Example: with 5 under 3 under 1, removing 1 erases 5, then 3, then 1.
    void RemoveSubtree(std::map<int32_t, Entry>& positions, int32_t position) {
        std::vector<int32_t> children;
        for (const auto& [child, entry] : positions) {
            if (entry.parent == position) {
                children.push_back(child);
            }
        }
        for (const int32_t child : children) {
            RemoveSubtree(positions, child);
        }
        const auto it = positions.find(position);
        paths_.erase(it->second.foldedPath);
        if (it->second.uuid) {
            uuids_.erase(*it->second.uuid);
        }
        positions.erase(it);
    }

    // Indexed by controller number; each map goes from position to the entry at that position.
    std::vector<std::map<int32_t, Entry>> controllers_;
    std::set<std::u16string> paths_;
    std::set<Uuid> uuids_;
};

} // namespace

std::string ValidateBench(const BenchDescription& bench) {
    BenchModel model;
    for (std::size_t c = 0; c < bench.controllers.size(); ++c) {
        const std::string where = "controllers[" + std::to_string(c) + "]";
        if (auto problem = model.AddController(bench.controllers[c]); !problem.empty()) {
            return where + ".path: " + problem;
        }
    }
    for (std::size_t c = 0; c < bench.controllers.size(); ++c) {
        // Parents come before their children, whatever order the file lists them in.
        std::map<int32_t, std::size_t> byPosition;
        const auto& devices = bench.controllers[c].devices;
        for (std::size_t d = 0; d < devices.size(); ++d) {
            // A duplicate position is caught here, reported with the file index of its second
            // listing, before the model sees either device.
            if (!byPosition.emplace(devices[d].position, d).second) {
                return "controllers[" + std::to_string(c) + "].devices[" + std::to_string(d) +
                       "].position: position " + std::to_string(devices[d].position) +
                       " is listed twice";
            }
        }
        for (const auto& [position, d] : byPosition) {
            if (auto problem = model.AddDevice(c, devices[d]); !problem.empty()) {
                return "controllers[" + std::to_string(c) + "].devices[" + std::to_string(d) +
                       "]: " + problem;
            }
        }
    }
    // The timeline arrives already sorted by atMs, so each entry is checked against the bench as
    // the earlier entries left it.
    for (const TimelineEntry& entry : bench.timeline) {
        const std::string at = " at " + std::to_string(entry.atMs) + " ms";
        if (entry.kind == TimelineEntry::Kind::Remove) {
            if (!model.Remove(entry.removePath)) {
                return entry.where + ".remove: no device with path " + Printable(entry.removePath) +
                       " is on the bench" + at;
            }
            continue;
        }
        // The reader bounded this index only by kMaxControllers; here it must name a controller
        // that the file actually lists.
        if (static_cast<std::size_t>(entry.controller) >= model.ControllerCount()) {
            return entry.where + ".arrive.controller: there is no controller " +
                   std::to_string(entry.controller);
        }
        if (auto problem =
                model.AddDevice(static_cast<std::size_t>(entry.controller), entry.device);
            !problem.empty()) {
            return entry.where + ".arrive: " + problem + at;
        }
    }
    return {};
}

} // namespace simhub
