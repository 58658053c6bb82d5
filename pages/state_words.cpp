/*
 * Maps a hub status code to what is shown for it. The opening, programming and verifying codes are
 * matched first, then success and failure. Any other code reads as unprogrammed.
 */
#include "pages/state_words.h"

#include "hub/hub_abi.h"
#include "hub/hub_status_text.h"

namespace statewords {

StateShown OfHubStatus(int status) {
    switch (status) {
    case hubabi::kStatusFailureOpening:
        return kDetectError;
    case hubabi::kStatusProgramming:
    case hubabi::kStatusProgrammingAndVerifying:
        return kProgramming;
    case hubabi::kStatusVerifying:
        return kVerifying;
    default:
        break;
    }
    if (IsSuccessStatus(status)) {
        return kPassed;
    }
    if (IsFailureStatus(status)) {
        return kFailed;
    }
    return kUnprogrammed;
}

} // namespace statewords
