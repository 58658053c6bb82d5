// Benchmark of the simulated hub library with 1,000 hubs: a tree walk as the enumeration does
// it, and the per-item calls a repaint makes (device type, hub status, may it be removed) plus
// the lookup by device path. Prints one line per figure: NAME ours=<value>us
// target=ours<=<limit>us.
#include "bench/support/figure_line.h"
#include "bench/support/samples.h"
#include "hub/hub_abi.h"
#include "tests/support/dl_library.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using benchsupport::Clock;
using nlohmann::json;

// 4 × 250 gives 1,000 hubs. main times nothing unless the first walk finds exactly that many.
constexpr int kControllers = 4;
constexpr int kHubsPerController = 250;

// One hub as the first walk found it. Controller and device feed the calls by index, and the path,
// kept as UTF-16, feeds the lookup by path.
struct Position {
    int32_t controller;
    int32_t device;
    std::u16string path;
};

// Puts the controller and position pair into the path twice: as two four-digit hex fields, then
// the position in decimal. Controller 1, position 12 gives "…#7&0001000c&0&12#…", so each of the
// 1,000 paths is distinct.
std::string HubPath(int controller, int position) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "\\\\?\\USB#VID_5A17&PID_7510#7&%04x%04x&0&%d#{f18a0e88-c30c-11d0-8815-"
                  "00a0c906bed8}",
                  controller, position, position);
    return text;
}

// Four controllers of 250 hubs, ten on the root ports and the rest in tiers behind them.
std::string WriteBench(const std::filesystem::path& folder) {
    // Parent rule as coded: positions 1 to 25 all get parent 0, because (p-1)/25 is also 0 for 11
    // to 25. Positions 26 to 50 get 1, and 250 gets 9.
    json controllers = json::array();
    for (int c = 0; c < kControllers; ++c) {
        json devices = json::array();
        for (int p = 1; p <= kHubsPerController; ++p) {
            char uuid[33];
            // 24 fixed characters plus two four-digit hex fields make 32 characters, and the
            // terminator needs the 33rd byte.
            std::snprintf(uuid, sizeof uuid, "4B454C560000000000000000%04X%04X", c, p);
            char instanceId[64];
            // Carries the same controller and position pair as HubPath, so the instance id and the
            // path of a hub match.
            std::snprintf(instanceId, sizeof instanceId, "USB\\VID_5A17&PID_7510\\7&%04x%04x&0&%d",
                          c, p, p);
            devices.push_back(json{{"position", p},
                                   {"parent", p <= 10 ? 0 : (p - 1) / 25},
                                   {"type", "hub"},
                                   {"instanceId", instanceId},
                                   {"description", "Kelvane Fennel USB Hub"},
                                   {"path", HubPath(c, p)},
                                   {"uuid", uuid}});
        }
        controllers.push_back(json{{"description", "Host controller " + std::to_string(c)},
                                   {"path", "\\\\?\\PCI#BENCH#" + std::to_string(c)},
                                   {"devices", devices}});
    }
    // Written as one compact line; the returned path is what TESSARO_SIM_BENCH is set to.
    const auto file = folder / "bench-1000-hubs.json";
    std::ofstream(file) << json{{"controllers", controllers}}.dump();
    return file.string();
}

// Median of `rounds` timings of `body`, each divided by `per`, in microseconds.
template <typename Body> double MedianMicros(int rounds, double per, Body&& body) {
    // Each round's time is divided by `per`, so the median is a per-item cost. For example, 1,000
    // items taking 2,000 µs give 2 µs. With 51 rounds the median is the 26th sample.
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        body();
        times.push_back(benchsupport::Microseconds(Clock::now() - start) / per);
    }
    return benchsupport::Median(std::move(times));
}

// For example, ("x", 1.23456, 5) prints "x ours=1.235us target=ours<=5us".
void Report(const char* name, double micros, int targetMicros) {
    benchsupport::Figure(name, micros, "us")
        .Decimals(3)
        .Target("ours<=" + std::to_string(targetMicros) + "us")
        .Print();
}

// Uses the Linux link to the running executable. On failure `ec` is set and the path is empty, so
// the result is an empty string.
std::string OwnFolder() {
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
}

} // namespace

int main() {
    // The process id in the folder name keeps runs that happen at the same time apart.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("bench_sim_hub." + std::to_string(::getpid()));
    // The folder must exist before WriteBench writes into it. The bench file variable is always
    // overwritten, while the state and library folders keep any value already in the environment
    // (setenv with 0).
    std::filesystem::create_directories(work);
    ::setenv("TESSARO_SIM_BENCH", WriteBench(work).c_str(), 1);
    ::setenv("TESSARO_SIM_STATE", (work / "state").c_str(), 0);
    ::setenv("TESSARO_LIB_DIR", OwnFolder().c_str(), 0);

    // Set inside the block so the library object is destroyed before the work folder is removed.
    int status = 0;
    {
        // Each Get resolves one exported function by its name.
        testsupport::DlLibrary library(testsupport::LibraryPath(hubabi::kLibraryName));
        auto createTree = library.Get<CreateDeviceTreeUIFn>("CreateDeviceTreeUI");
        auto getHubStatus = library.Get<GetHubStatusFn>("GetHubStatus");
        auto canBeRemoved = library.Get<CanDeviceBeRemovedFn>("CanDeviceBeRemoved");
        auto getIndices = library.Get<GetDeviceIndicesUIFn>("GetDeviceIndicesUI");

        // The positions, as an enumeration finds them.
        std::vector<Position> positions;
        // This walk starts at device 1, skipping index 0, and releases each node with Release(1)
        // after reading its path. The timed walk below starts at 0 and skips null nodes instead.
        hubabi::IDeviceTree* tree = createTree();
        for (int32_t c = 0; c < tree->GetControllerCount(); ++c) {
            for (int32_t d = 1; d < tree->GetDeviceCount(c); ++d) {
                if (hubabi::IDeviceNode* node = tree->GetDevice(c, d)) {
                    positions.push_back(Position{c, d, node->GetDevicePath()});
                    node->Release(1);
                }
            }
        }
        if (positions.size() != kControllers * kHubsPerController) {
            std::fprintf(stderr, "bench_sim_hub: expected 1000 hubs, found %zu\n",
                         positions.size());
            return 1;
        }
        const double count = static_cast<double>(positions.size());
        // volatile, so the compiler must keep every call whose result is summed here.
        volatile int64_t sink = 0;

        // per = 1, so this figure is one whole creation and walk of all 1,000 hubs, bounded by
        // 5,000 µs. Reading the first character of the description and the path makes the strings
        // get touched.
        Report("sim_tree_walk_1000_hubs",
               MedianMicros(51, 1,
                            [&] {
                                hubabi::IDeviceTree* t = createTree();
                                for (int32_t c = 0; c < t->GetControllerCount(); ++c) {
                                    for (int32_t d = 0; d < t->GetDeviceCount(c); ++d) {
                                        hubabi::IDeviceNode* node = t->GetDevice(c, d);
                                        if (node == nullptr) {
                                            continue;
                                        }
                                        sink = sink + node->GetType() + node->GetParentIndex() +
                                               (node->GetInstanceId() != nullptr) +
                                               node->GetDescription()[0] + node->GetDevicePath()[0];
                                        node->Release(1);
                                    }
                                }
                            }),
               5000);
        // Each item calls createTree again before GetDevice, so tree creation is part of the
        // per-item cost.
        Report("sim_device_type_query",
               MedianMicros(51, count,
                            [&] {
                                for (const Position& p : positions) {
                                    hubabi::IDeviceNode* node =
                                        createTree()->GetDevice(p.controller, p.device);
                                    sink = sink + node->GetType();
                                    node->Release(1);
                                }
                            }),
               5);
        Report("sim_get_hub_status",
               MedianMicros(51, count,
                            [&] {
                                for (const Position& p : positions) {
                                    sink = sink + getHubStatus(p.controller, p.device);
                                }
                            }),
               5);
        // c and d are written by the lookup. Adding d makes the written result count toward the
        // sum.
        Report("sim_get_device_indices",
               MedianMicros(51, count,
                            [&] {
                                int32_t c = 0;
                                int32_t d = 0;
                                for (const Position& p : positions) {
                                    sink = sink + getIndices(p.path.c_str(), &c, &d) + d;
                                }
                            }),
               5);
        Report("sim_can_device_be_removed",
               MedianMicros(51, count,
                            [&] {
                                for (const Position& p : positions) {
                                    sink = sink + canBeRemoved(p.controller, p.device);
                                }
                            }),
               5);
        // A sum of 0 suggests the calls returned nothing useful, so the run exits 1.
        status = sink == 0 ? 1 : 0;
    }
    // Removal errors go to `ec` instead of throwing, so the measured status is still returned.
    std::error_code ec;
    std::filesystem::remove_all(work, ec);
    return status;
}
