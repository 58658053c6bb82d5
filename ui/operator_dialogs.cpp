/*
 * Every message box, file dialog, date range dialog and modal dialog the window shows passes
 * through OperatorDialogs' static methods. Each method first checks one process-wide hook: when it
 * is enabled, the request is recorded and answered from a queue the test filled, or with a fixed
 * fallback, and nothing is shown. Otherwise the box or dialog is built by MakeMessageBox or
 * MakeFileDialog and run modally, and its result is translated back into the sheet's own answer
 * types. The hook's queues are consumed front first, so answers are used in the order they were
 * set.
 */
#include "ui/operator_dialogs.h"

#include "ui/date_range_dialog.h"

#include <QDateTime>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTreeView>

namespace {

// Exclamation and Warning share Qt's warning icon; None, and any value not listed, falls through
// to no icon.
QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Exclamation:
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Ok, and any value not listed, maps to Qt's Ok button.
QMessageBox::StandardButton ToQtButton(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Cancel:
        return QMessageBox::Cancel;
    case MessageAnswer::Yes:
        return QMessageBox::Yes;
    case MessageAnswer::No:
        return QMessageBox::No;
    case MessageAnswer::Save:
        return QMessageBox::Save;
    case MessageAnswer::Discard:
        return QMessageBox::Discard;
    case MessageAnswer::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// Room for the file list's name, size, type and date columns, within the screen.
constexpr QSize kFileDialogSize(920, 560);
// Extra width added to each measured column text.
constexpr int kColumnPadding = 16;

void FitFileDialog(QFileDialog& dialog, QWidget* parent) {
    dialog.setViewMode(QFileDialog::Detail);
    QSize size = kFileDialogSize;
    // Without a parent the primary screen decides the limit.
    const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        // The size is held to 90% of the screen's free area. For example, a 1024x600 free area
        // gives 922x540, so the dialog becomes 920x540.
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    }
    dialog.resize(size);
    // The widget dialog's file list (a native dialog has none and sizes itself): size, type
    // and date as wide as their texts, the name takes the rest.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The sample date and time below has two-digit fields and is formatted in the system
        // locale's short format; its width sets the date column.
        const QFontMetrics metrics = list->fontMetrics();
        const QString date = QLocale::system().toString(
            QDateTime(QDate(2000, 12, 30), QTime(23, 59, 59)), QLocale::ShortFormat);
        QHeaderView* header = list->header();
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("999.9 KiB")) +
                                     kColumnPadding);
        header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("plain text document")) +
                                     kColumnPadding);
        header->resizeSection(3, metrics.horizontalAdvance(date) + kColumnPadding);
    }
}

} // namespace

// A function-local static, created on the first call, so every method and every test shares this
// one hook for the whole process.
OperatorDialogs::Hook& OperatorDialogs::TheHook() {
    static Hook hook;
    return hook;
}

MessageAnswer OperatorDialogs::ShowMessage(QWidget* parent, const MessageRequest& request) {
    Hook& hook = TheHook();
    // The request is recorded even when a queued answer exists, so tests can check both what was
    // asked and what was answered.
    if (hook.enabled) {
        hook.messages.push_back(request);
        if (hook.answers.empty()) {
            // With nothing queued, the box answers as if its default button were pressed.
            return request.DefaultAnswer();
        }
        const MessageAnswer answer = hook.answers.front();
        hook.answers.pop_front();
        return answer;
    }

    const std::unique_ptr<QMessageBox> box = MakeMessageBox(parent, request);
    // exec returns the standard button that closed the box.
    switch (box->exec()) {
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Save:
        return MessageAnswer::Save;
    case QMessageBox::Discard:
        return MessageAnswer::Discard;
    // Any other result, Ok included, becomes Ok.
    default:
        break;
    }
    return MessageAnswer::Ok;
}

std::unique_ptr<QMessageBox> OperatorDialogs::MakeMessageBox(QWidget* parent,
                                                             const MessageRequest& request) {
    // The box starts with no buttons; the switch below adds exactly the set the request names.
    auto box = std::make_unique<QMessageBox>(ToQtIcon(request.icon), request.caption, request.text,
                                             QMessageBox::NoButton, parent);
    switch (request.buttons) {
    case MessageButtons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case MessageButtons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MessageButtons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case MessageButtons::SaveDiscardCancel:
        box->setStandardButtons(QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        // With Save, Discard and Cancel, Escape and closing the box answer Cancel.
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // The default button follows the request's default answer, the same answer the hook gives when
    // its queue is empty.
    box->setDefaultButton(ToQtButton(request.DefaultAnswer()));
    return box;
}

QString OperatorDialogs::AskForFile(QWidget* parent, const FileDialogRequest& request) {
    Hook& hook = TheHook();
    if (hook.enabled) {
        hook.fileRequests.push_back(request);
        // An empty queue acts like a cancelled dialog: an empty path.
        if (hook.files.empty()) {
            return QString();
        }
        const QString path = hook.files.front();
        hook.files.pop_front();
        return path;
    }

    const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(parent, request);
    // A cancelled dialog, or one with no file selected, gives an empty string, which callers read
    // as cancel.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return QString();
    }
    // Only the first selected file counts, and it is returned as an absolute path.
    return QFileInfo(dialog->selectedFiles().constFirst()).absoluteFilePath();
}

std::optional<recordexport::DayRange>
OperatorDialogs::AskForDateRange(QWidget* parent, const recordexport::DayRange& offered) {
    Hook& hook = TheHook();
    if (hook.enabled) {
        hook.dateRangeRequests.push_back(offered);
        // An empty queue acts like OK pressed on the offered days; a queued nullopt acts like
        // Cancel.
        if (hook.dateRanges.empty()) {
            return offered;
        }
        const std::optional<recordexport::DayRange> range = hook.dateRanges.front();
        hook.dateRanges.pop_front();
        return range;
    }

    DateRangeDialog dialog(offered, parent);
    // An accepted dialog whose range is not valid is treated as cancelled.
    if (dialog.exec() != QDialog::Accepted || !dialog.Range().IsValid()) {
        return std::nullopt;
    }
    return dialog.Range();
}

std::unique_ptr<QFileDialog> OperatorDialogs::MakeFileDialog(QWidget* parent,
                                                             const FileDialogRequest& request) {
    auto dialog = std::make_unique<QFileDialog>(parent, request.title);
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // With mustExist the operator can only pick a file that is already there.
    dialog->setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::ReadOnly, false);
    // The overwrite question is left out only for a save dialog whose request turns confirmation
    // off.
    if (save && !request.confirmOverwrite) {
        dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    }
    if (!request.filters.isEmpty()) {
        dialog->setNameFilters(request.filters);
    }
    if (!request.defaultExtension.isEmpty()) {
        dialog->setDefaultSuffix(request.defaultExtension);
    }
    // A directory that is not an existing folder is ignored, and the dialog keeps its own starting
    // folder.
    if (!request.directory.isEmpty() && QFileInfo(request.directory).isDir()) {
        dialog->setDirectory(request.directory);
    }
    if (!request.defaultName.isEmpty()) {
        dialog->selectFile(request.defaultName);
    }
    // Sizing comes last, after the mode and options the file list depends on are set.
    FitFileDialog(*dialog, parent);
    return dialog;
}

void OperatorDialogs::RunModal(QDialog& dialog) {
    Hook& hook = TheHook();
    if (hook.enabled) {
        // Only the title is recorded, and the dialog is never run.
        hook.modalDialogs.push_back(dialog.windowTitle());
        return;
    }
    dialog.exec();
}

void OperatorDialogs::EnableTestHook() {
    TheHook().enabled = true;
}

void OperatorDialogs::DisableTestHook() {
    TheHook().enabled = false;
}

bool OperatorDialogs::TestHookEnabled() {
    return TheHook().enabled;
}

void OperatorDialogs::SetNextAnswer(MessageAnswer answer) {
    TheHook().answers.push_back(answer);
}

void OperatorDialogs::SetNextFile(const QString& path) {
    TheHook().files.push_back(path);
}

const std::vector<MessageRequest>& OperatorDialogs::Messages() {
    return TheHook().messages;
}

void OperatorDialogs::SetNextDateRange(const std::optional<recordexport::DayRange>& range) {
    TheHook().dateRanges.push_back(range);
}

const std::vector<FileDialogRequest>& OperatorDialogs::FileRequests() {
    return TheHook().fileRequests;
}

const std::vector<recordexport::DayRange>& OperatorDialogs::DateRangeRequests() {
    return TheHook().dateRangeRequests;
}

const QStringList& OperatorDialogs::ModalDialogs() {
    return TheHook().modalDialogs;
}

QStringList OperatorDialogs::MessageTexts() {
    QStringList texts;
    for (const MessageRequest& request : TheHook().messages) {
        texts.push_back(request.text);
    }
    return texts;
}

// The enabled flag is left as it is; only the queues and records are emptied.
void OperatorDialogs::ResetTestHook() {
    Hook& hook = TheHook();
    hook.answers.clear();
    hook.files.clear();
    hook.dateRanges.clear();
    hook.messages.clear();
    hook.fileRequests.clear();
    hook.dateRangeRequests.clear();
    hook.modalDialogs.clear();
}
