/*
 * Reduces benchmark samples to single numbers and turns clock durations into milliseconds or
 * microseconds. Percentile works on its own copy, which it sorts, and Median and SpreadOf are
 * built on it. An empty set gives 0 everywhere.
 */
#include "bench/support/samples.h"

#include <algorithm>
#include <cmath>

namespace benchsupport {

double Percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    const auto count = static_cast<double>(samples.size());
    // Nearest rank: 51 samples at 0.5 give ceil(25.5) = 26, which is the 26th smallest and the
    // true middle. Four samples give rank 2, the lower middle, with no averaging. Fraction 0 gives
    // rank 0, which the clamp turns into 1, the smallest.
    const auto rank = static_cast<std::size_t>(std::ceil(std::clamp(fraction, 0.0, 1.0) * count));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

double Median(std::vector<double> samples) {
    return Percentile(std::move(samples), 0.5);
}

double Max(const std::vector<double>& samples) {
    return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

Spread SpreadOf(const std::vector<double>& samples) {
    return {Percentile(samples, 0.5), Percentile(samples, 0.99), Max(samples)};
}

double Milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

double Microseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::micro>(duration).count();
}

} // namespace benchsupport
