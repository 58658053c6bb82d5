/*
 * Recognises a USB instance id of the form USB\VID_vvvv&PID_pppp, where the prefix letters and the
 * hex digits may be in either case, and tells whether its ids fall in one of two fixed product
 * lists. ParseUsbIds extracts the vendor and product ids. IsAsterFamily checks the first list, and
 * IsHubFamily accepts that list or the second, each only together with the single vendor constant.
 */
#include "sim/hub/hub_family.h"

#include <algorithm>
#include <array>

namespace simhub {

namespace {

// These ids are matched only together with the vendor constant; IsHubFamily also accepts the
// second list.
constexpr std::array<uint16_t, 7> kAsterFamilyProducts = {0x7110, 0x7111, 0x7112, 0x7205,
                                                          0x7305, 0x7401, 0x7402};
constexpr std::array<uint16_t, 4> kFennelProducts = {0x7510, 0x7511, 0x7512, 0x7520};

// Reads exactly four hex digits at pos, in either case, most significant first: "7a1F" gives
// 0x7A1F. Fewer than four characters left, or any non-hex character, gives false.
bool ReadHex4(const std::u16string& text, std::size_t pos, uint16_t& value) {
    if (pos + 4 > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = pos; i < pos + 4; ++i) {
        const char16_t c = text[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        } else {
            return false;
        }
        value = static_cast<uint16_t>(value * 16 + digit);
    }
    return true;
}

// Folds only ASCII a–z to upper case, so what must be written in upper case; all other characters
// are compared exactly.
bool StartsWithIgnoringCase(const std::u16string& text, std::size_t pos, std::u16string_view what) {
    if (pos + what.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < what.size(); ++i) {
        char16_t c = text[pos + i];
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - 0x20);
        }
        if (c != what[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<UsbIds> ParseUsbIds(const std::optional<std::u16string>& instanceId) {
    if (!instanceId) {
        return std::nullopt;
    }
    const std::u16string& text = *instanceId;
    UsbIds ids;
    // The offsets follow the fixed layout: an 8-character prefix, 4 digits ending at 12, the
    // 5-character "&PID_" ending at 17, and 4 digits ending at 21. Anything after index 21 is
    // ignored. Example: "usb\vid_1234&pid_ABCD\X" gives 0x1234 and 0xABCD.
    if (!StartsWithIgnoringCase(text, 0, u"USB\\VID_") || !ReadHex4(text, 8, ids.vendorId) ||
        !StartsWithIgnoringCase(text, 12, u"&PID_") || !ReadHex4(text, 17, ids.productId)) {
        return std::nullopt;
    }
    return ids;
}

bool IsAsterFamily(const std::optional<std::u16string>& instanceId) {
    const auto ids = ParseUsbIds(instanceId);
    return ids && ids->vendorId == kKelvaneVendorId &&
           std::find(kAsterFamilyProducts.begin(), kAsterFamilyProducts.end(), ids->productId) !=
               kAsterFamilyProducts.end();
}

// True for the IsAsterFamily products or for the second list; false for a missing or malformed id.
bool IsHubFamily(const std::optional<std::u16string>& instanceId) {
    const auto ids = ParseUsbIds(instanceId);
    return IsAsterFamily(instanceId) || (ids && ids->vendorId == kKelvaneVendorId &&
                                         std::find(kFennelProducts.begin(), kFennelProducts.end(),
                                                   ids->productId) != kFennelProducts.end());
}

} // namespace simhub
