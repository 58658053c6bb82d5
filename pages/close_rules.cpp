/*
 * Asks about unsaved topology changes before the window closes and turns the answer into whether
 * it may close. It returns true at once when the topology is saved. Save delegates to the sheet's
 * own save, Discard is logged, and any other answer keeps the window open.
 */
#include "pages/close_rules.h"

#include "app/sheet.h"
#include "app/window_registry.h"
#include "log/logger.h"

namespace closerules {

bool ConfirmUnsavedChanges(CSheet& sheet) {
    if (sheet.IsTopologySaved()) {
        return true;
    }
    CLogger log("CloseRules::ConfirmUnsavedChanges");
    MessageRequest request;
    request.text = QString::fromLatin1(kUnsavedChangesText);
    request.caption = QString::fromLatin1(windowregistry::kMainWindowCaption);
    request.icon = MessageIcon::Warning;
    request.buttons = MessageButtons::SaveDiscardCancel;
    switch (sheet.Ask(request)) {
    case MessageAnswer::Save:
        // Topology > Save: a refused or cancelled save keeps the window open.
        return sheet.OnTopologySave() == CSheet::SaveResult::Saved;
    case MessageAnswer::Discard:
        log.Log(CLogger::kLevelMessage, "Closing without saving the topology's changes");
        return true;
    // Cancel, or any other answer, keeps the window open.
    default:
        return false;
    }
}

} // namespace closerules
