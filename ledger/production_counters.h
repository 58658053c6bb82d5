// The counters a shift is watched by: boards passed and failed, the yield and the serial
// numbers used, for the current run and for today at this bench.
#pragma once

#include <QString>

#include <optional>

struct OutcomeCounts {
    int passed = 0;
    int failed = 0;
    int serialsUsed = 0; // counter-scheme numbers on boards or never to be used again

    // Percent of the settled boards that passed; nothing while none was settled.
    std::optional<double> Yield() const {
        const int settled = passed + failed;
        if (settled == 0) {
            return std::nullopt;
        }
        return 100.0 * passed / settled;
    }

    bool operator==(const OutcomeCounts&) const = default;
};

struct ProductionCounters {
    OutcomeCounts run;
    OutcomeCounts today; // at this bench
    QString recordName;  // where the record is kept (a file, or the line database)
    // In line mode: today on every bench of the line.
    std::optional<OutcomeCounts> lineToday;
};
