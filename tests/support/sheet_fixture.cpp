/*
 * Free helpers that drive a CSheet for engine tests. They look up a position's record, tree item
 * or topology node by its topology string, and they flatten the tree into indented text. The run
 * steps each call one sheet command and then pump events until a LastRun flag shows the step has
 * ended. RunToEnd chains StartAndWait and WaitForEnd, and each of them gets its own full timeout,
 * so it can take up to twice timeoutMs.
 */
#include "tests/support/sheet_fixture.h"

#include "hub/device_data.h"
#include "tests/support/sim_bench.h"
#include "topology/tcf_data.h"

namespace testsupport {

CDeviceData* RecordAt(const CSheet& sheet, const QString& topology) {
    // Linear scan over every controller and position of the device table; the first record whose
    // internal port name matches wins, so a duplicated topology string returns the earlier one.
    for (const auto& [controller, position, record] : DeviceRecords(sheet.DeviceTable())) {
        if (record.GetInternalPortName() == topology) {
            return &record;
        }
    }
    return nullptr;
}

TreeItem* ItemAt(CSheet& sheet, const QString& topology) {
    for (TreeItem* item : sheet.GetTreeCtrl().AllItems()) {
        if (item->Record() != nullptr && item->Record()->GetInternalPortName() == topology) {
            return item;
        }
    }
    return nullptr;
}

int NodeAt(const QString& topology) {
    return CTCFData::Instance().GetTcfItem(topology);
}

QStringList TreeLines(CSheet& sheet) {
    QStringList lines;
    for (const TreeItem* item : sheet.GetTreeCtrl().AllItems()) {
        int depth = 0;
        // Depth counts ancestors by walking Parent links to the root: a top-level item gets no
        // indent, its child two spaces, a grandchild four.
        for (const TreeItem* p = item->Parent(); p != nullptr; p = p->Parent()) {
            ++depth;
        }
        lines.push_back(QString(depth * 2, u' ') + item->Text());
    }
    return lines;
}

bool ChooseOption(CSheet& sheet, bool once) {
    if (once) {
        sheet.OnProgramoptionsProgramonce();
    } else {
        sheet.OnProgramoptionsAutomatedprogram();
    }
    // Besides the page request succeeding, ActivePage must report the programmer page afterwards
    // for the step to count as done.
    return sheet.RequestActivePage(kProgrammerPage) && sheet.ActivePage() == kProgrammerPage;
}

bool StartAndWait(CSheet& sheet, int timeoutMs) {
    // Success needs three things in order: START is accepted, startEnded is seen before the
    // timeout, and started is set; a preparation that ends without starting the manager returns
    // false.
    return sheet.StartProgramming() &&
           PumpUntil([&sheet] { return sheet.LastRun().startEnded; }, timeoutMs) &&
           sheet.LastRun().started;
}

bool RunToEnd(CSheet& sheet, int timeoutMs) {
    return StartAndWait(sheet, timeoutMs) && WaitForEnd(sheet, timeoutMs);
}

bool WaitForEnd(CSheet& sheet, int timeoutMs) {
    return PumpUntil([&sheet] { return sheet.LastRun().ended; }, timeoutMs);
}

bool StopAndWait(CSheet& sheet, int timeoutMs) {
    return sheet.StopProgramming() && WaitForEnd(sheet, timeoutMs);
}

Expected<void> ExportRecord(CSheet& sheet, const QDate& first, const QDate& last,
                            const QString& path) {
    std::optional<Expected<void>> result;
    // The export reports through the callback, so its result is held in an optional and events are
    // pumped until it is filled; the fixed kRunTimeoutMs applies here, not a caller's timeout.
    sheet.ExportRecord(first, last, path, [&result](Expected<void> done) { result = done; });
    if (!PumpUntil([&result] { return result.has_value(); }, kRunTimeoutMs)) {
        return Problem::Failed(QStringLiteral("the export did not end"));
    }
    return *result;
}

std::unique_ptr<CSheet> MakeTestSheet(ISheetWindow& window) {
    // The application object is made first because the sheet registers its event receiver with it.
    EnsureCoreApplication();
    return std::make_unique<CSheet>(window);
}

} // namespace testsupport
