// Whether two counter schemes can produce the same serial number: the same prefix and mode,
// and value ranges that meet. A value grows by a digit when it passes all nines (or Fs), so a
// scheme covers, for each value length between its start's and its maximum's, one interval.
#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct SchemeRange {
    QString position; // the node's topology string
    QString prefix;
    bool hex = false;
    QString start;
    QString max;
    QString key = {}; // the scheme's definition (SerialSchemeKey), where it is known
};

bool SchemeRangesOverlap(const SchemeRange& a, const SchemeRange& b);

// The positions of the first two schemes that overlap, in list order.
std::optional<std::pair<QString, QString>>
FindOverlappingSchemes(const std::vector<SchemeRange>& schemes);
