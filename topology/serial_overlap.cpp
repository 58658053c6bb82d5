/*
 * Decides whether two counter schemes can produce a common value. Both must have the same trimmed
 * prefix and hex flag, and then for each value length both can reach, the interval each yields at
 * that length is compared. FindOverlappingSchemes tests every pair in list order.
 */
#include "topology/serial_overlap.h"

#include "topology/serial_scheme.h"

#include <algorithm>

namespace {

// The values of length `length` the scheme gives, as an inclusive interval; nothing when it
// gives none of that length.
std::optional<std::pair<QString, QString>> ValuesOfLength(const SchemeRange& s, qsizetype length) {
    const QString start = TrimSpaces(s.start);
    const QString max = TrimSpaces(s.max);
    if (length < start.size() || length > max.size()) {
        return std::nullopt;
    }
    const QChar top = s.hex ? u'F' : u'9';
    // Below the start's length a value starts at '1' and zeros; below the max's length it ends at
    // all top digits. Example decimal start "95", max "1200", length 3: "100" to "999".
    const QString low =
        length == start.size() ? start : QStringLiteral("1") + QString(length - 1, u'0');
    const QString high = length == max.size() ? max : QString(length, top);
    if (IsSerialValueAbove(low, high)) {
        return std::nullopt;
    }
    return std::make_pair(low, high);
}

} // namespace

bool SchemeRangesOverlap(const SchemeRange& a, const SchemeRange& b) {
    if (TrimSpaces(a.prefix) != TrimSpaces(b.prefix) || a.hex != b.hex) {
        return false;
    }
    // Only lengths both schemes can reach are tried: from the longer start to the shorter maximum.
    const qsizetype shortest = std::max(TrimSpaces(a.start).size(), TrimSpaces(b.start).size());
    const qsizetype longest = std::min(TrimSpaces(a.max).size(), TrimSpaces(b.max).size());
    for (qsizetype length = shortest; length <= longest; ++length) {
        const auto x = ValuesOfLength(a, length);
        const auto y = ValuesOfLength(b, length);
        // Two inclusive intervals meet unless one starts above the other's end.
        if (x && y && !IsSerialValueAbove(x->first, y->second) &&
            !IsSerialValueAbove(y->first, x->second)) {
            return true;
        }
    }
    return false;
}

std::optional<std::pair<QString, QString>>
FindOverlappingSchemes(const std::vector<SchemeRange>& schemes) {
    for (std::size_t i = 0; i < schemes.size(); ++i) {
        for (std::size_t j = i + 1; j < schemes.size(); ++j) {
            if (SchemeRangesOverlap(schemes[i], schemes[j])) {
                return std::make_pair(schemes[i].position, schemes[j].position);
            }
        }
    }
    return std::nullopt;
}
