#include "pages/counters_text.h"

#include <cmath>

namespace counterstext {

QString YieldText(const OutcomeCounts& counts) {
    const std::optional<double> yield = counts.Yield();
    if (!yield) {
        return QString(QChar(kNoYield));
    }
    // Rounded to tenths, 1999 of 2000 would read 100.0% and 1 of 2000 0.0%: a shift with a
    // failure must not look perfect, one with a pass not empty.
    double tenths = std::round(*yield * 10.0);
    if (counts.failed > 0 && tenths >= 1000.0) {
        tenths = 999.0;
    } else if (counts.passed > 0 && tenths <= 0.0) {
        tenths = 1.0;
    }
    return QString::number(tenths / 10.0, 'f', 1) + QLatin1Char('%');
}

CountsText Describe(const OutcomeCounts& counts) {
    return {QString::number(counts.passed), QString::number(counts.failed), YieldText(counts),
            QString::number(counts.serialsUsed)};
}

CountersText Describe(const std::optional<ProductionCounters>& counters) {
    if (!counters) {
        return {};
    }
    CountersText text;
    text.available = true;
    text.run = Describe(counters->run);
    text.today = Describe(counters->today);
    text.recordName = counters->recordName;
    if (counters->lineToday) {
        text.title = QString::fromLatin1(kLineTitle).arg(counters->recordName);
        text.lineToday = Describe(*counters->lineToday);
    }
    return text;
}

} // namespace counterstext
