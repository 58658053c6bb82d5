// Everything CSheet needs from its window, as one interface. The Qt window implements it with
// widgets, the headless runner prints, and the tests record. The engine never shows anything
// itself: it asks through this interface and carries on with the answer.
#pragma once

#include "ledger/ledger_state.h"
#include "ledger/production_counters.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class MessageIcon { None, Information, Exclamation, Question, Warning };
enum class MessageButtons { Ok, OkCancel, YesNo, SaveDiscardCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Save, Discard };

struct MessageRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    // The button Enter presses, when it is not the first one (it must be one of `buttons`).
    std::optional<MessageAnswer> defaultButton;

    // What an operator who just presses Enter answers: the default button, else the first.
    MessageAnswer DefaultAnswer() const {
        if (defaultButton) {
            return *defaultButton;
        }
        switch (buttons) {
        case MessageButtons::OkCancel:
            return MessageAnswer::Ok;
        case MessageButtons::YesNo:
            return MessageAnswer::Yes;
        case MessageButtons::SaveDiscardCancel:
            return MessageAnswer::Save;
        case MessageButtons::Ok:
            break;
        }
        return MessageAnswer::Ok;
    }
};

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    QString title;            // empty: the platform's default title
    QStringList filters;      // "Tolopoly Config (*.tcf)", in order
    QString directory;        // the folder it opens in; empty: the topology file's folder
    QString defaultName;      // initial file name (save dialogs)
    QString defaultExtension; // appended when the chosen name has none ("tcf")
    bool confirmOverwrite = false;
    bool mustExist = false;
};

// Page indexes of the sheet.
inline constexpr int kConfigPage = 0;
inline constexpr int kProgrammerPage = 1;

class ISheetWindow {
public:
    virtual ~ISheetWindow() = default;

    // Appends a line to the status box of page kConfigPage or kProgrammerPage.
    virtual void AppendStatus(int page, const QString& line) = 0;
    // Brings a page to the front (the sheet has already decided that it may). The page takes
    // the tree over; the sheet has set the tree's drawing mode.
    virtual void ActivatePage(int page) = 0;
    // Message box; returns the button pressed.
    virtual MessageAnswer ShowMessage(const MessageRequest& request) = 0;
    // Open or save file dialog; returns the chosen absolute path, empty when cancelled.
    virtual QString AskForFile(const FileDialogRequest& request) = 0;
    // The execution option: check marks of "Execute Once"/"Automated Execution" and the
    // execution page's radio buttons.
    virtual void ShowExecutionOption(bool once) = 0;
    // Whether the "Topology" menu can be used (it is greyed on the execution page).
    virtual void EnableTopologyMenu(bool enabled) = 0;
    // Hides STOP and shows START on the execution page.
    virtual void ShowStartButton() = 0;
    // The configuration page shows the settings of the selected device's node again.
    virtual void UpdateCfgSettingUI() = 0;
    // The tree's colours and markers must be painted again.
    virtual void InvalidateTree() = 0;
    // The status bar below the pages shows `fields` (StatusBarTexts), one per section. A window
    // without a status bar ignores it.
    virtual void ShowStatusBar(const QStringList& fields) { (void)fields; }
    // This run's and today's production counters, as they change; nothing when no production
    // record can be read. A window without a counters panel ignores them.
    virtual void ShowCounters(const std::optional<ProductionCounters>& counters) { (void)counters; }
    // The hub library in use (HubLibraryText), once start-up has loaded it or failed to. A
    // window that does not show it ignores it.
    virtual void ShowHubLibrary(const QString& text) { (void)text; }
    // The state of the production record and the line database, whenever it changes. A window
    // that cannot show it ignores it.
    virtual void ShowLedgerState(const LedgerState& health) { (void)health; }
};
