// bench_engine: the engine on a bench of 1,000 hubs.
//   enum_usb_*            time of one CSheet::EnumUSB over the whole tree
//   event_delay_*         library callback (DeviceStatusNotifier on a thread of its own) to
//                         status line, with event 1 arriving steadily at 2,000 per second
//   event_queue_*         events posted and not yet handled during that run
//   burst_*               10,000 events posted at once: posting, draining, throughput
//   repaint_*             library calls a repaint of the execution page makes when it asks
//                         every hub for its device type, hub status and removability
#include "app/device_event.h"
#include "app/sheet.h"
#include "bench/support/figure_line.h"
#include "bench/support/samples.h"
#include "counting_library.h"
#include "hub/device_data.h"
#include "large_bench.h"
#include "timing_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsupport::Clock;
using benchsupport::Milliseconds;
using benchsupport::Percentile;

// With 10 controllers, WriteLargeBench splits the 1,000 hubs into 100 per controller; each page's
// 15 enumeration timings give a median and a maximum.
constexpr int kHubs = 1000;
constexpr int kControllers = 10;
constexpr int kEnumRounds = 15;
// The steady run posts one event every 1,000,000,000 / 2,000 = 500,000 ns, so its 10,000 events
// take about 5 s.
constexpr int kSteadyRate = 2000; // events per second
constexpr int kSteadyEvents = 10000;
constexpr int kBurstEvents = 10000;

// Zero-fills the block so the copied path always ends in a zero unit. The block is never freed
// here; it is handed to DeviceStatusNotifier as the library would hand it.
void* StatusBlock(const QString& path, int32_t status) {
    auto* block = static_cast<hubabi::StatusBlock*>(std::malloc(sizeof(hubabi::StatusBlock)));
    std::memset(block, 0, sizeof *block);
    // Copies at most kStatusBlockPathUnits - 1 UTF-16 units, so a longer path is cut short and the
    // last unit stays zero from the memset.
    const auto units = std::min<std::size_t>(static_cast<std::size_t>(path.size()),
                                             hubabi::kStatusBlockPathUnits - 1);
    std::memcpy(block->devicePath, path.utf16(), units * sizeof(char16_t));
    block->hubStatus = status;
    return block;
}

// Runs the event loop as the window's would until `lines` status lines arrived (or 60 s).
bool HandleEventsUntil(const TimingWindow& window, std::size_t lines) {
    QEventLoop loop;
    QTimer poll;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    // The deadline is checked only when the 5 ms poll fires, so the loop can run up to about one
    // poll interval past the limit or the last line.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (window.Lines() >= lines || Clock::now() > deadline) {
            loop.quit();
        }
    });
    poll.start(5);
    // If the lines are already there, the loop is not run at all.
    if (window.Lines() < lines) {
        loop.exec();
    }
    // False means the 60 s deadline ended the wait before every expected line arrived.
    return window.Lines() >= lines;
}

void Report(const char* name, double value, const char* unit, const char* target = "") {
    benchsupport::Figure(name, value, unit).Decimals(3).Target(target).Print();
}

// Each page is made active before its 15 timed EnumUSB calls. The median carries the target and
// the maximum is reported separately. The sheet is left on the programmer page.
void BenchEnumeration(CSheet& sheet) {
    for (const int page : {kConfigPage, kProgrammerPage}) {
        sheet.RequestActivePage(page);
        std::vector<double> times;
        for (int round = 0; round < kEnumRounds; ++round) {
            const auto start = Clock::now();
            sheet.EnumUSB();
            times.push_back(Milliseconds(Clock::now() - start));
        }
        const bool config = page == kConfigPage;
        Report(config ? "enum_usb_1000_hubs_config_page" : "enum_usb_1000_hubs_execution_page",
               Percentile(times, 0.5), "ms", "ours<100ms");
        Report(config ? "enum_usb_1000_hubs_config_page_max"
                      : "enum_usb_1000_hubs_execution_page_max",
               benchsupport::Max(times), "ms");
    }
}

// The library thread fills `sent` and `queue` while this thread runs the event loop. Both vectors
// are read only after the join.
void BenchSteadyEvents(TimingWindow& window, const QStringList& paths) {
    window.Expect(kSteadyEvents);
    std::vector<Clock::time_point> sent(kSteadyEvents);
    std::vector<std::size_t> queue; // sampled every 10 events
    queue.reserve(kSteadyEvents / 10);
    std::thread library([&] {
        const auto period = std::chrono::nanoseconds(1000000000 / kSteadyRate);
        // The 50 ms head start lets this thread enter its event loop before the first event is
        // posted.
        const auto start = Clock::now() + std::chrono::milliseconds(50);
        for (int i = 0; i < kSteadyEvents; ++i) {
            std::this_thread::sleep_until(start + i * period);
            sent[static_cast<std::size_t>(i)] = Clock::now();
            // Paths cycle through every hub, and each event carries status 10 with event code 1.
            DeviceStatusNotifier(StatusBlock(paths.at(i % paths.size()), 10), 1);
            if (i % 10 == 9) {
                const std::size_t handled = window.Lines();
                // Pending count is events posted minus lines handled. For example, after i = 9
                // with 7 lines handled, 10 - 7 = 3. The min keeps the subtraction from wrapping
                // below zero.
                queue.push_back(static_cast<std::size_t>(i + 1) -
                                std::min<std::size_t>(handled, i + 1));
            }
        }
    });
    const bool done = HandleEventsUntil(window, kSteadyEvents);
    // Joined even on a timeout, since destroying a joinable std::thread terminates the program.
    library.join();
    if (!done) {
        benchsupport::PrintMissing("event_delay_p99_at_2000_per_s",
                                   std::to_string(window.Lines()) + " of " +
                                       std::to_string(kSteadyEvents) + " lines arrived");
        return;
    }
    std::vector<double> delays;
    delays.reserve(kSteadyEvents);
    // Pairs arrival i with send i, which relies on status lines arriving in posting order.
    for (std::size_t i = 0; i < window.Arrivals().size(); ++i) {
        delays.push_back(Milliseconds(window.Arrivals()[i] - sent[i]));
    }
    Report("event_delay_p50_at_2000_per_s", Percentile(delays, 0.5), "ms");
    Report("event_delay_p99_at_2000_per_s", Percentile(delays, 0.99), "ms", "ours<16ms");
    Report("event_delay_max_at_2000_per_s", benchsupport::Max(delays), "ms");
    // With 1,000 samples, a fifth is 200. A last-fifth mean well above the first-fifth mean shows
    // the backlog growing over the run.
    const auto fifth = queue.size() / 5;
    double first = 0;
    double last = 0;
    for (std::size_t i = 0; i < fifth; ++i) {
        first += static_cast<double>(queue[i]);
        last += static_cast<double>(queue[queue.size() - 1 - i]);
    }
    Report("event_queue_length_max_at_2000_per_s",
           static_cast<double>(*std::max_element(queue.begin(), queue.end())), "events");
    Report("event_queue_length_first_fifth_mean",
           fifth > 0 ? first / static_cast<double>(fifth) : 0, "events");
    Report("event_queue_length_last_fifth_mean", fifth > 0 ? last / static_cast<double>(fifth) : 0,
           "events", "no_growth");
}

// All blocks are built before the thread starts, so the posting time covers only the
// DeviceStatusNotifier calls. `start` and `posted` are written by the thread and read only after
// the join.
void BenchBurst(TimingWindow& window, const QStringList& paths) {
    window.Expect(kBurstEvents);
    std::vector<void*> blocks;
    blocks.reserve(kBurstEvents);
    for (int i = 0; i < kBurstEvents; ++i) {
        blocks.push_back(StatusBlock(paths.at(i % paths.size()), 10));
    }
    Clock::time_point start;
    Clock::time_point posted;
    std::thread library([&] {
        start = Clock::now();
        for (void* block : blocks) {
            DeviceStatusNotifier(block, 1);
        }
        posted = Clock::now();
    });
    const bool done = HandleEventsUntil(window, kBurstEvents);
    library.join();
    if (!done) {
        benchsupport::PrintMissing("burst_10000_events_drain",
                                   std::to_string(window.Lines()) + " of " +
                                       std::to_string(kBurstEvents) + " lines arrived");
        return;
    }
    // Drain runs from the first post to the last status line, so it includes the posting time.
    const double drain = Milliseconds(window.Arrivals().back() - start);
    Report("burst_10000_events_posting", Milliseconds(posted - start), "ms");
    Report("burst_10000_events_drain", drain, "ms");
    // For example, a 250 ms drain gives 10,000 / 0.25 = 40,000 events per second.
    Report("burst_10000_events_throughput", kBurstEvents / (drain / 1000.0), "events/s");
}

// Installs the counting library and then walks every tree item the way an execution-page repaint
// does. Each item with a record is asked its device type, and hubs are also asked status and
// removability. The counting library is not removed afterwards.
void BenchRepaintQueries(CSheet& sheet) {
    sheet.RequestActivePage(kProgrammerPage);
    countinglibrary::Install();
    countinglibrary::Reset();
    int hubs = 0;
    int items = 0;
    const auto start = Clock::now();
    for (const TreeItem* item : sheet.GetTreeCtrl().AllItems()) {
        CDeviceData* record = item->Record();
        if (record == nullptr) {
            continue;
        }
        ++items;
        if (record->GetDeviceType() == hubabi::kDeviceTypeHub) {
            ++hubs;
            record->GetHubStatus();
            record->IsSafeToRemove();
        }
    }
    const double elapsed = Milliseconds(Clock::now() - start);
    const auto calls = static_cast<double>(countinglibrary::Calls());
    Report("repaint_library_calls_per_hub", hubs > 0 ? calls / hubs : 0, "calls");
    Report("repaint_library_calls_whole_tree", calls, "calls");
    // One type query per record plus two per hub. For example, 1,000 hub records alone give 1,000
    // + 2,000 = 3,000 queries.
    Report("repaint_record_queries_whole_tree", static_cast<double>(items + 2 * hubs), "queries");
    Report("repaint_queries_time_whole_tree", elapsed, "ms");

    // For comparison: what the device records ask of the library during one enumeration.
    countinglibrary::Reset();
    // Counted after a reset, so the figure covers only this enumeration.
    sheet.EnumUSB();
    Report("enum_usb_1000_hubs_record_library_calls", static_cast<double>(countinglibrary::Calls()),
           "calls");
}

} // namespace

// Writes the bench files into the current folder and points TESSARO_SIM_BENCH at the bench file
// before the sheet starts. Then it runs the four benches in order, with the repaint bench last.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const LargeBench bench = WriteLargeBench(QDir::currentPath(), kControllers, kHubs);
    // WriteLargeBench returns an empty LargeBench when any file could not be written.
    if (bench.benchFile.isEmpty()) {
        std::fprintf(stderr, "bench_engine: cannot write the bench files\n");
        return 1;
    }
    qputenv("TESSARO_SIM_BENCH", bench.benchFile.toLocal8Bit());

    TimingWindow window;
    CSheet sheet(window);
    if (!sheet.OnInitDialog()) {
        std::fprintf(stderr, "bench_engine: the sheet did not start\n");
        return 1;
    }
    // The topology is loaded first, and then the programmer page must become active for loading to
    // count as done.
    if (sheet.LoadTopologyFile(bench.topologyFile) != CSheet::LoadResult::Loaded ||
        !sheet.RequestActivePage(kProgrammerPage)) {
        std::fprintf(stderr, "bench_engine: the topology of the large bench did not load\n");
        return 1;
    }
    BenchEnumeration(sheet);
    BenchSteadyEvents(window, bench.hubPaths);
    BenchBurst(window, bench.hubPaths);
    BenchRepaintQueries(sheet);
    sheet.OnDestroy();
    return 0;
}
