// The one place where the window shows message boxes, file dialogs, the export's date range
// dialog and its About box. Tests switch on the test hook: then nothing modal is ever shown,
// questions take the answers set with SetNextAnswer (their default button when none is set),
// file dialogs the files set with SetNextFile (cancel when none is set), date range dialogs
// the ranges set with SetNextDateRange (OK on the days offered when none is set), and every
// request is recorded.
#pragma once

#include "app/sheet_window.h"
#include "pages/record_export_text.h"

#include <QString>
#include <QStringList>

#include <QFileDialog>
#include <QMessageBox>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

class OperatorDialogs {
public:
    static MessageAnswer ShowMessage(QWidget* parent, const MessageRequest& request);
    static QString AskForFile(QWidget* parent, const FileDialogRequest& request);
    // The days to export, starting from `offered`; nothing when cancelled.
    static std::optional<recordexport::DayRange>
    AskForDateRange(QWidget* parent, const recordexport::DayRange& offered);
    // The box and the dialog as they are shown (buttons, default button, folder, size).
    static std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent,
                                                       const MessageRequest& request);
    static std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent,
                                                       const FileDialogRequest& request);
    // Runs `dialog` modally (with the hook on: records its title and returns at once).
    static void RunModal(QDialog& dialog);

    // The test hook.
    static void EnableTestHook();
    // Real boxes and dialogs again (a test that answers one itself).
    static void DisableTestHook();
    static bool TestHookEnabled();
    static void SetNextAnswer(MessageAnswer answer);
    static void SetNextFile(const QString& path);
    // The next date range dialog's answer: a range, or nothing for Cancel.
    static void SetNextDateRange(const std::optional<recordexport::DayRange>& range);
    static const std::vector<MessageRequest>& Messages();
    static const std::vector<FileDialogRequest>& FileRequests();
    // The ranges the date range dialogs offered.
    static const std::vector<recordexport::DayRange>& DateRangeRequests();
    static const QStringList& ModalDialogs();
    static QStringList MessageTexts();
    // Forgets what was recorded and any answers not used yet.
    static void ResetTestHook();

private:
    struct Hook {
        bool enabled = false;
        std::deque<MessageAnswer> answers;
        std::deque<QString> files;
        std::deque<std::optional<recordexport::DayRange>> dateRanges;
        std::vector<MessageRequest> messages;
        std::vector<FileDialogRequest> fileRequests;
        std::vector<recordexport::DayRange> dateRangeRequests;
        QStringList modalDialogs;
    };
    static Hook& TheHook();
};
