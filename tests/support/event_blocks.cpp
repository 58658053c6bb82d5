/*
 * Builds hub event blocks in std::malloc'd memory laid out as the library lays them out, so code
 * that receives and frees such blocks can be tested. The memory is handed to the caller and never
 * freed here.
 */
#include "tests/support/event_blocks.h"

#include "hub/hub_abi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace testsupport {

void* MakeStatusBlock(const QString& path, int32_t status, bool terminate) {
    auto* block = static_cast<hubabi::StatusBlock*>(std::malloc(sizeof(hubabi::StatusBlock)));
    std::memset(block, 0, sizeof *block);
    // With a terminator, one unit stays zero from the memset. A longer path is cut to fit the
    // room.
    const std::size_t room = hubabi::kStatusBlockPathUnits - (terminate ? 1 : 0);
    const std::size_t units = std::min(static_cast<std::size_t>(path.size()), room);
    std::memcpy(block->devicePath, path.utf16(), units * sizeof(char16_t));
    if (!terminate) {
        // Without a terminator, 'Z' fills every unit after the text, so the path area holds no
        // zero unit at all.
        std::fill(block->devicePath + units, block->devicePath + hubabi::kStatusBlockPathUnits,
                  u'Z');
    }
    block->hubStatus = status;
    return block;
}

void* MakeTextBlock(const QString& text) {
    // The size counts one unit more than the text, because the data QString::utf16() points to
    // ends in a zero unit. For example, "ab" takes 3 units, which is 6 bytes, NUL included.
    const std::size_t bytes = (static_cast<std::size_t>(text.size()) + 1) * sizeof(char16_t);
    auto* block = static_cast<char16_t*>(std::malloc(bytes));
    std::memcpy(block, text.utf16(), bytes);
    return block;
}

} // namespace testsupport
