/*
 * Translates between a node record and its section in an IniDocument. ReadNode gathers the
 * section's known keys in one pass through NodeKeys, then fills the record in stages. Every node
 * gets its label and hub flag, hubs also get their hardware and file fields, and hubs with a
 * scheme also get the scheme fields. configComplete and serialParamsSet are set as the hub and
 * scheme stages are reached. WriteNode goes through the same stages in table order, checking the
 * section name first and stopping at the first value the document refuses.
 */
#include "topology/tcf_format.h"

#include "topology/ini_text.h"
#include "topology/tcf_data.h"
#include "topology/text_limit.h"

#include <QByteArray>

#include <array>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace tcf {

namespace {

// The node keys a section holds, each the first of its name, gathered in one pass over the
// section rather than one search per key.
class NodeKeys {
public:
    // A repeated key finds its slot already filled and is ignored, so the first occurrence wins.
    // When keys appear in table order, each matches on the fast path with a single comparison; one
    // out of place falls back to the full scan and moves next_ past its own slot.
    NodeKeys(const ini::IniDocument& document, int section) {
        document.ForEachKey(section, [this](std::string_view name, std::string_view value) {
            const bool ascii = ini::IsAscii(name);
            // Our writer stores the keys in table order: try the one after the last match
            // first, then all of them.
            if (next_ < std::size(kNames) && !values_[next_] && ascii &&
                ini::AsciiEqualIgnoringCase(name, kNames[next_])) {
                values_[next_++] = value;
                return;
            }
            for (std::size_t k = 0; k < std::size(kNames); ++k) {
                if (values_[k]) {
                    continue;
                }
                if (ascii ? ini::AsciiEqualIgnoringCase(name, kNames[k])
                          : ini::NamesEqual(name, kNames[k])) {
                    values_[k] = value;
                    next_ = k + 1;
                    return;
                }
            }
        });
    }

    // An absent key gives an empty string; a present one is decoded and cut to kTextLimit
    // characters.
    QString Text(std::string_view key) const {
        const std::optional<std::string_view> value = Find(key);
        return value ? LimitText(ini::DecodeText(*value), kTextLimit) : QString();
    }

    int Int(std::string_view key, int defaultValue) const {
        return ini::ReadProfileInt(Find(key), defaultValue);
    }

private:
    static constexpr std::string_view kNames[] = {
        kUiNameKey,    kIsHubKey,           kPartTypeKey,      kMemoryTypeKey,      kVerifyKey,
        kProgramKey,   kConfigFileKey,      kSerialTypeKey,    kSerialAlphaKey,     kSerialStartKey,
        kSerialMaxKey, kSerialIncrementKey, kSerialCurrentKey, kSerialHexFormatKey,
    };

    // Exact match against the table; a key outside kNames yields nullopt, as does a key the
    // section lacks.
    std::optional<std::string_view> Find(std::string_view key) const {
        for (std::size_t k = 0; k < std::size(kNames); ++k) {
            if (kNames[k] == key) {
                return values_[k];
            }
        }
        return std::nullopt;
    }

    std::array<std::optional<std::string_view>, std::size(kNames)> values_{};
    std::size_t next_ = 0;
};

QByteArray Number(int value) {
    return QByteArray::number(value);
}
QByteArray Flag(bool value) {
    return value ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
}

} // namespace

// Cuts to `limit` code units, dropping one more when the cut would separate a surrogate pair. For
// example, with limit 3 and "ab", a surrogate pair, then "c" (5 units), index 2 is a high
// surrogate, so "ab" is returned.
QString LimitText(const QString& text, int limit) {
    if (text.size() <= limit) {
        return text;
    }
    qsizetype keep = limit;
    if (keep > 0 && text.at(keep - 1).isHighSurrogate()) {
        --keep;
    }
    return text.left(keep);
}

// A loaded node keeps its original section bytes; one added through SetTcfItem has none and is
// written under its encoded topology.
QByteArray SectionBytes(const TcfItem& item) {
    return item.sectionName.isEmpty() ? ini::EncodeText(item.topology) : item.sectionName;
}

TcfItem ReadNode(const ini::IniDocument& document, int section, const QString& topology) {
    const NodeKeys keys(document, section);
    TcfItem item;
    item.topology = topology;
    const std::string_view name = document.SectionName(section);
    item.sectionName = QByteArray(name.data(), static_cast<qsizetype>(name.size()));
    item.uiLabel = keys.Text(kUiNameKey);
    item.isHub = keys.Int(kIsHubKey, 0) != 0;
    // A non-hub node keeps only its label: all other fields stay at TcfItem's defaults.
    if (!item.isHub) {
        return item;
    }
    item.partType = keys.Int(kPartTypeKey, kPartNotRecognized);
    item.memoryType = keys.Int(kMemoryTypeKey, kMemoryNone);
    item.configFile = keys.Text(kConfigFileKey);
    item.verify = keys.Int(kVerifyKey, 0) != 0;
    item.programRequired = keys.Int(kProgramKey, 0) != 0;
    item.serialType = keys.Int(kSerialTypeKey, kSerialNone);
    item.configComplete = true;
    if (!HasSerialScheme(item.serialType)) {
        return item;
    }
    item.serialAlpha = keys.Text(kSerialAlphaKey);
    item.serialStart = keys.Text(kSerialStartKey);
    item.serialMax = keys.Text(kSerialMaxKey);
    // A missing increment reads as 1, unlike the other numbers, which fall back to the "none"
    // constants.
    item.serialIncrement = keys.Int(kSerialIncrementKey, 1);
    item.serialCurrent = keys.Text(kSerialCurrentKey);
    item.serialHexFormat = keys.Int(kSerialHexFormatKey, 0) != 0;
    item.serialParamsSet = true;
    return item;
}

ini::TextFault WriteNode(ini::IniDocument& document, const TcfItem& item, QString* faultKey) {
    const QByteArray section = SectionBytes(item);
    const ini::TextFault sectionFault = ini::IniDocument::CheckSectionName(ini::ViewOf(section));
    if (sectionFault != ini::TextFault::kNone) {
        // The empty key tells TcfWriteError that the topology string itself is at fault.
        faultKey->clear();
        return sectionFault;
    }
    std::vector<std::pair<std::string_view, QByteArray>> keys;
    // 14 is the most keys one node writes: a hub with a scheme.
    keys.reserve(14);
    keys.emplace_back(kUiNameKey, ini::EncodeText(item.uiLabel));
    keys.emplace_back(kIsHubKey, Flag(item.isHub));
    if (item.isHub) {
        keys.emplace_back(kPartTypeKey, Number(item.partType));
        keys.emplace_back(kMemoryTypeKey, Number(item.memoryType));
        keys.emplace_back(kVerifyKey, Flag(item.verify));
        keys.emplace_back(kProgramKey, Flag(item.programRequired));
        keys.emplace_back(kConfigFileKey, ini::EncodeText(item.configFile));
        keys.emplace_back(kSerialTypeKey, Number(item.serialType));
        if (HasSerialScheme(item.serialType)) {
            keys.emplace_back(kSerialAlphaKey, ini::EncodeText(item.serialAlpha));
            keys.emplace_back(kSerialStartKey, ini::EncodeText(item.serialStart));
            keys.emplace_back(kSerialMaxKey, ini::EncodeText(item.serialMax));
            keys.emplace_back(kSerialIncrementKey, Number(item.serialIncrement));
            keys.emplace_back(kSerialCurrentKey, ini::EncodeText(item.serialCurrent));
            keys.emplace_back(kSerialHexFormatKey, Flag(item.serialHexFormat));
        }
    }
    for (const auto& [key, value] : keys) {
        const ini::TextFault fault =
            document.SetValue(ini::ViewOf(section), key, ini::ViewOf(value));
        // Keys set before the fault are already in the document; SaveTopology then writes nothing.
        if (fault != ini::TextFault::kNone) {
            *faultKey = QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
            return fault;
        }
    }
    return ini::TextFault::kNone;
}

} // namespace tcf
