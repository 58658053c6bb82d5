// What the execution page's counters panel shows, without widgets: the panel's texts and the
// counters of this run and of today at this bench as the operator reads them.
#pragma once

#include "ledger/production_counters.h"

#include <QString>

#include <optional>

namespace counterstext {

// The panel's title for the bench's own record file.
inline constexpr const char* kThisBenchTitle = "Production (this bench)";
// The title in line mode, with the line database it counts in.
inline constexpr const char* kLineTitle = "Production (line: %1)";
inline constexpr const char* kLineTodayColumn = "Line today";
inline constexpr const char* kRunColumn = "This run";
inline constexpr const char* kTodayColumn = "Today";
inline constexpr const char* kPassedRow = "Passed";
inline constexpr const char* kFailedRow = "Failed";
inline constexpr const char* kYieldRow = "Yield";
inline constexpr const char* kSerialsUsedRow = "Serials used";
inline constexpr const char* kNoRecord = "No production record available";
inline constexpr const char* kExportButton = "Export record...";
// The yield while no board has been settled.
inline constexpr char16_t kNoYield = u'\u2013';

// One column of numbers.
struct CountsText {
    QString passed;
    QString failed;
    QString yield;
    QString serialsUsed;

    bool operator==(const CountsText&) const = default;
};

struct CountersText {
    bool available = false; // false: the panel says kNoRecord instead of numbers
    CountsText run;
    CountsText today;
    QString recordName; // where the record is kept, for the tooltip
    QString title = QString::fromLatin1(kThisBenchTitle);
    std::optional<CountsText> lineToday; // line mode: today on every bench of the line

    bool operator==(const CountersText&) const = default;
};

// The yield in percent with one decimal ("97.5%"), kNoYield while nothing was settled. A
// failure never shows as 100.0% and a pass never as 0.0%.
QString YieldText(const OutcomeCounts& counts);
CountsText Describe(const OutcomeCounts& counts);
CountersText Describe(const std::optional<ProductionCounters>& counters);

} // namespace counterstext
