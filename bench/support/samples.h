// Samples of a benchmark: percentiles and medians, and durations in the units the figures use.
#pragma once

#include <chrono>
#include <vector>

namespace benchsupport {

using Clock = std::chrono::steady_clock;

// The nearest-rank percentile: the smallest sample with at least `fraction` (0 to 1) of the
// samples at or below it; 1 gives the largest. 0 when there are none.
double Percentile(std::vector<double> samples, double fraction);
double Median(std::vector<double> samples);
double Max(const std::vector<double>& samples);

// p50, p99 and the largest of a set of samples, in their unit.
struct Spread {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};
Spread SpreadOf(const std::vector<double>& samples);

double Milliseconds(Clock::duration duration);
double Microseconds(Clock::duration duration);

} // namespace benchsupport
