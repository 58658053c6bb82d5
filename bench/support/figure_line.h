// The one line every figure of a benchmark is printed as:
//   NAME ours=VALUE[UNIT] [peer=VALUE[UNIT] ratio=OURS/PEER] [target=WHAT]
// `peer` is what the figure is measured against (a floor, or another library doing the same
// work), in the same unit; the target says what it bounds, e.g. "ratio<=1.5" or "ours<=2ms".
//   Figure("ledger_board_p99", 1.2, "ms").Peer(0.9).Target("ratio<=3").Print();
#pragma once

#include <optional>
#include <string>

namespace benchsupport {

class Figure {
public:
    Figure(std::string name, double ours, std::string unit = std::string());

    Figure& Peer(double peer);
    Figure& Decimals(int decimals); // 2 unless set
    Figure& Target(std::string target);

    // The figure's line, without its line end.
    std::string Line() const;
    // Prints the line on stdout at once, so a benchmark that fails later keeps what it measured.
    void Print() const;

private:
    std::string name_;
    double ours_;
    std::string unit_;
    std::optional<double> peer_;
    int decimals_ = 2;
    std::string target_;
};

// A figure that could not be measured: NAME ours=none (why), on stdout.
void PrintMissing(const std::string& name, const std::string& why);

} // namespace benchsupport
