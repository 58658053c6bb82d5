/*
 * Builds and prints one figure line. The constructor fixes the name, value and unit. Peer,
 * Decimals and Target each set one optional part and return the same figure, so calls can be
 * chained. Line joins the parts in a fixed order, and Print writes that line and flushes it.
 */
#include "bench/support/figure_line.h"

#include <cstdio>
#include <utility>

namespace benchsupport {

namespace {

// Rounds to `decimals` places with "%.*f"; for example, 2.5 with 3 gives "2.500".
std::string Number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

Figure::Figure(std::string name, double ours, std::string unit)
    : name_(std::move(name)), ours_(ours), unit_(std::move(unit)) {}

Figure& Figure::Peer(double peer) {
    peer_ = peer;
    return *this;
}

Figure& Figure::Decimals(int decimals) {
    decimals_ = decimals;
    return *this;
}

Figure& Figure::Target(std::string target) {
    target_ = std::move(target);
    return *this;
}

std::string Figure::Line() const {
    std::string line = name_ + " ours=" + Number(ours_, decimals_) + unit_;
    if (peer_) {
        line += " peer=" + Number(*peer_, decimals_) + unit_;
        // The ratio always has two decimals, whatever Decimals set. For ours 1.2 and peer 0.9 it
        // gives "1.33"; a peer of 0 gives "inf" instead of dividing.
        line += " ratio=" + (*peer_ != 0 ? Number(ours_ / *peer_, 2) : std::string("inf"));
    }
    if (!target_.empty()) {
        line += " target=" + target_;
    }
    return line;
}

void Figure::Print() const {
    std::printf("%s\n", Line().c_str());
    std::fflush(stdout);
}

void PrintMissing(const std::string& name, const std::string& why) {
    // Prints and flushes at once, as Print does, so the line comes before any later output.
    std::printf("%s ours=none (%s)\n", name.c_str(), why.c_str());
    std::fflush(stdout);
}

} // namespace benchsupport
