// A CSheet on a recording window (or a test's own kind of it), as engine tests drive it:
// start-up, loading a topology, choosing the execution option, running the programmer manager
// while the library's events are handled, and lookups by topology string. The sheet is made
// without being started: a test writes its bench (UseBench) and settings first and then calls
// Start(). The window outlives the sheet; Close() shuts the sheet down as the window closes it
// (OnDestroy, then the destructor), and the fixture does so when it goes.
#pragma once

#include "app/sheet.h"
#include "hub/device_data.h"
#include "tests/support/recording_window.h"
#include "tests/support/sim_bench.h"
#include "topology/tcf_data.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>

namespace testsupport {

// The record of a position by its topology string (null when none).
CDeviceData* RecordAt(const CSheet& sheet, const QString& topology);
// The tree item whose record has this topology string (null when none).
TreeItem* ItemAt(CSheet& sheet, const QString& topology);
// The topology node of a position (-1 when the store has none).
int NodeAt(const QString& topology);
// Texts of all tree items, depth first, each indented by two spaces per level.
QStringList TreeLines(CSheet& sheet);

// A sheet on `window`, made once the application object exists (the sheet registers its event
// receiver with it).
std::unique_ptr<CSheet> MakeTestSheet(ISheetWindow& window);

// Steps of a run, each false when it failed or did not end within `timeoutMs`.
inline constexpr int kRunTimeoutMs = 30000;
// The execution option as its menu command chooses it; true when the execution page is in
// front afterwards.
bool ChooseOption(CSheet& sheet, bool once);
// START, then the events until START's preparation is over (every hub has its serial number,
// its record row and its block); true when the manager started.
bool StartAndWait(CSheet& sheet, int timeoutMs = kRunTimeoutMs);
// START, then the library's events until the end-of-run event was handled.
bool RunToEnd(CSheet& sheet, int timeoutMs = kRunTimeoutMs);
bool WaitForEnd(CSheet& sheet, int timeoutMs = kRunTimeoutMs);
// STOP, then the events until the end-of-run event.
bool StopAndWait(CSheet& sheet, int timeoutMs = kRunTimeoutMs);
// The record's export of the local days `first` to `last` into `path`, waited for.
Expected<void> ExportRecord(CSheet& sheet, const QDate& first, const QDate& last,
                            const QString& path);

template <typename Window = RecordingWindow> class BasicSheetFixture {
public:
    BasicSheetFixture() : sheet(MakeTestSheet(window)) {}
    ~BasicSheetFixture() { Close(); }
    BasicSheetFixture(const BasicSheetFixture&) = delete;
    BasicSheetFixture& operator=(const BasicSheetFixture&) = delete;

    bool Start() { return sheet->OnInitDialog(); }
    // The window closes: shut-down as the program does it.
    void Close() {
        if (sheet != nullptr) {
            sheet->OnDestroy();
            sheet.reset();
        }
    }
    bool Load(const QString& tcf) {
        return sheet->LoadTopologyFile(tcf) == CSheet::LoadResult::Loaded;
    }

    bool ChooseOption(bool once) { return testsupport::ChooseOption(*sheet, once); }
    bool StartAndWait(int timeoutMs = kRunTimeoutMs) {
        return testsupport::StartAndWait(*sheet, timeoutMs);
    }
    bool RunToEnd(int timeoutMs = kRunTimeoutMs) {
        return testsupport::RunToEnd(*sheet, timeoutMs);
    }
    bool WaitForEnd(int timeoutMs = kRunTimeoutMs) {
        return testsupport::WaitForEnd(*sheet, timeoutMs);
    }
    bool StopAndWait(int timeoutMs = kRunTimeoutMs) {
        return testsupport::StopAndWait(*sheet, timeoutMs);
    }

    CDeviceData* Record(const QString& topology) const { return RecordAt(*sheet, topology); }
    TreeItem* Item(const QString& topology) const { return ItemAt(*sheet, topology); }
    static int Node(const QString& topology) { return NodeAt(topology); }
    QStringList TreeLines() const { return testsupport::TreeLines(*sheet); }

    // Where the status lines stand now, and the lines added since.
    std::size_t Mark() const { return window.status.size(); }
    QStringList LinesSince(std::size_t mark) const { return window.StatusTextsSince(mark); }
    // The lines since `mark` that contain `part`.
    QStringList LinesWith(const QString& part, std::size_t mark = 0) const {
        return LinesSince(mark).filter(part);
    }

    Window window;
    std::unique_ptr<CSheet> sheet;
};

using SheetFixture = BasicSheetFixture<>;

} // namespace testsupport
