/*
 * Drives the configuration page for the hub node selected in the sheet. The change handlers find
 * the selected node, write the change into the CTCFData store or the device record, mark the
 * topology unsaved, and redraw through ShowNodeSettings. ShowNodeSettings walks the node's choices
 * in order (part, memory type, operations, file, serial type, serial scheme), enabling each group
 * only when the earlier choices allow it. It stops at the first incomplete step, and where it
 * stops decides the node's configComplete flag. Control state lives in controls_, built from the
 * page template. Several handlers check the selection again after a modal dialog, because the tree
 * can be rebuilt while one is open.
 */
#include "pages/config_page_model.h"

#include "app/sheet.h"
#include "app/window_registry.h"
#include "hub/device_data.h"
#include "hub/hub_abi.h"
#include "log/logger.h"
#include "pages/edit_input_rules.h"
#include "topology/serial_scheme.h"
#include "topology/tcf_data.h"
#include "topology/text_limit.h"

#include <QFileInfo>

namespace {

QStringList Names(const char* const* names, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) {
        list.push_back(QString::fromLatin1(names[i]));
    }
    return list;
}

// Yields 0 to count-1, so each item's data equals its row. The part and serial lists therefore
// treat currentIndex as the code.
QList<int> Codes(int count) {
    QList<int> codes;
    for (int i = 0; i < count; ++i) {
        codes.push_back(i);
    }
    return codes;
}

// Whitespace-only text counts as blank, like empty text.
bool IsBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// An out-of-range code gives an empty name.
QString MemoryTypeName(int memoryType) {
    return memoryType >= 0 && memoryType < kMemoryTypeCount
               ? QString::fromLatin1(kMemoryTypeNames[memoryType])
               : QString();
}

} // namespace

ConfigPageModel::ConfigPageModel(CSheet& sheet) : sheet_(sheet), controls_(ConfigPageTemplate()) {}

void ConfigPageModel::OnInitDialog(bool otpDumpFlag) {
    CLogger log("CConfigPage::OnInitDialog");
    for (const ControlTemplate& control : ConfigPageTemplate().controls) {
        // Text limits are copied from the template only for controls that have an id and a
        // positive limit. OnEditChanged later reads them from controls_.
        if (control.id != kNoControlId && control.textLimit > 0) {
            controls_[control.id].textLimit = control.textLimit;
        }
    }
    if (otpDumpFlag) {
        controls_.Show(kDumpOtpButton);
    }
    controls_.ResetList(kPartList, Names(kPartTypeNames, kPartTypeCount), Codes(kPartTypeCount));
    controls_.SetCurrentIndex(kPartList, kPartNotRecognized);
    // Until a part is chosen, the memory list offers only None.
    controls_.ResetList(kMemoryList, {MemoryTypeName(kMemoryNone)}, {kMemoryNone});
    controls_.SetCurrentIndex(kMemoryList, 0);
    controls_.ResetList(kSerialTypeList, Names(kSerialTypeNames, kSerialTypeCount),
                        Codes(kSerialTypeCount));
    controls_.SetCurrentIndex(kSerialTypeList, kSerialNone);
    // Most handlers return early until this flag is set.
    initialized_ = true;
}

CDeviceData* ConfigPageModel::SelectedRecord() const {
    return sheet_.SelectedDevice();
}

int ConfigPageModel::SelectedNode() const {
    const CDeviceData* record = SelectedRecord();
    if (record == nullptr) {
        return -1;
    }
    const int index = record->GetTCFIndex();
    // Gives -1 when nothing is selected or the record's index lies outside the store. Every
    // handler bails out on -1.
    return index >= 0 && index < CTCFData::Instance().Count() ? index : -1;
}

TcfItem& ConfigPageModel::Node(int index) {
    return CTCFData::Instance().Item(index);
}

void ConfigPageModel::MarkChanged() {
    sheet_.SetTopologySaved(false);
}

void ConfigPageModel::SetEnabled(std::initializer_list<int> ids, bool enabled) {
    for (const int id : ids) {
        controls_.Enable(id, enabled);
    }
}

void ConfigPageModel::UpdateCfgSettingUI() {
    CLogger log("CConfigPage::UpdateCfgSettingUI");
    if (!initialized_) {
        return;
    }
    CDeviceData* record = SelectedRecord();
    if (record != nullptr && record->GetDeviceType() == hubabi::kDeviceTypeHub) {
        // The port name is padded with five spaces on each side within the group caption.
        controls_.SetText(kSettingsGroup, QString::fromLatin1(kSettingsCaption) +
                                              QLatin1String("     ") + record->GetPortName() +
                                              QLatin1String("     "));
        ShowNodeSettings();
        return;
    }
    // No selection, or a record that is not a hub: the page is cleared and locked.
    controls_.SetText(kSettingsGroup, QString::fromLatin1(kSettingsCaption));
    ClearNodeFields();
    DisableNodeControls();
}

qsizetype ConfigPageModel::AddStatus(const QString& text) {
    CLogger log("CConfigPage::AddStatus");
    // The count Append returns is passed to the listener together with the text, if a listener is
    // set, and returned to the caller.
    const qsizetype removed = status_.Append(text);
    if (statusListener_) {
        statusListener_(removed, text);
    }
    return removed;
}

void ConfigPageModel::ClearNodeFields() {
    controls_.SetCurrentIndex(kPartList, kPartNotRecognized);
    controls_.SelectText(kMemoryList, MemoryTypeName(kMemoryNone));
    // The file box is set to a single space rather than to empty text.
    controls_.SetText(kFileBox, QStringLiteral(" "));
    controls_.Check(kProgramCheck, false);
    controls_.Check(kVerifyCheck, false);
    controls_.SetCurrentIndex(kSerialTypeList, kSerialNone);
    ClearSerialFields();
}

void ConfigPageModel::DisableNodeControls() {
    // Disables every node control, labels included, so ShowNodeSettings can enable them again step
    // by step.
    SetEnabled({kSettingsGroup,   kPartLabel,    kMemoryLabel,    kOperationLabel, kFileLabel,
                kSerialTypeLabel, kPrefixLabel,  kStartLabel,     kMaxLabel,       kIncrementLabel,
                kPartList,        kMemoryList,   kSerialTypeList, kProgramCheck,   kVerifyCheck,
                kFileBox,         kBrowseButton, kPrefixEdit,     kStartEdit,      kMaxEdit,
                kIncrementEdit,   kSetButton,    kResetButton},
               false);
}

void ConfigPageModel::EnableSerialControls(bool enable, bool resetOnly) {
    SetEnabled({kPrefixLabel, kStartLabel, kMaxLabel, kIncrementLabel, kPrefixEdit, kStartEdit,
                kMaxEdit, kIncrementEdit, kSetButton, kResetButton},
               enable);
    // Runs after the loop so it overrides `enable` for these two buttons: a locked scheme leaves
    // only Reset usable.
    if (resetOnly) {
        controls_.Enable(kSetButton, false);
        controls_.Enable(kResetButton, true);
    }
}

void ConfigPageModel::ClearSerialFields() {
    for (const int id : {kPrefixEdit, kStartEdit, kMaxEdit, kIncrementEdit, kCurrentBox}) {
        controls_.SetText(id, QString());
    }
}

void ConfigPageModel::FillMemoryTypeList(int partType) {
    QList<int> codes;
    // The codes offered depend on the part. None is always listed last and is selected, so a new
    // part starts without a memory type.
    if (partType == kPartFennel) {
        codes = {kMemorySpiPartialCfg, kMemorySpiCopyFromOtp, kMemorySpi, kMemoryOtp, kMemoryNone};
    } else if (partType == kPartAsterFamily) {
        codes = {kMemorySpi, kMemoryOtp, kMemoryNone};
    } else {
        codes = {kMemoryNone};
    }
    QStringList names;
    for (const int code : codes) {
        names.push_back(MemoryTypeName(code));
    }
    controls_.ResetList(kMemoryList, names, codes);
    controls_.SelectText(kMemoryList, MemoryTypeName(kMemoryNone));
}

void ConfigPageModel::ShowNodeSettings() {
    const int index = SelectedNode();
    if (index < 0) {
        return;
    }
    TcfItem& node = Node(index);

    // Every redraw starts from cleared, disabled controls, so nothing from a previously shown node
    // can leak into this one.
    ClearNodeFields();
    DisableNodeControls();
    EnableSerialControls(false, false);
    ClearSerialFields();

    SetEnabled({kSettingsGroup, kPartLabel, kPartList}, true);
    controls_.SetCurrentIndex(kPartList, node.partType);
    // An unrecognised part has nothing more to set and counts as complete.
    if (node.partType == kPartNotRecognized) {
        node.configComplete = true;
        return;
    }
    node.configComplete = false;

    SetEnabled({kMemoryLabel, kMemoryList}, true);
    FillMemoryTypeList(node.partType);
    controls_.SelectText(kMemoryList, MemoryTypeName(node.memoryType));
    // No memory type means no operation, so the node is complete at this step.
    if (node.memoryType == kMemoryNone) {
        node.configComplete = true;
        return;
    }

    SetEnabled({kOperationLabel, kProgramCheck, kVerifyCheck}, true);
    controls_.Check(kProgramCheck, node.programRequired);
    controls_.Check(kVerifyCheck, node.verify);
    // A memory type with neither operation chosen leaves the node incomplete.
    if (!node.programRequired && !node.verify) {
        return;
    }

    SetEnabled({kFileLabel, kFileBox, kBrowseButton}, true);
    controls_.SetText(kFileBox, node.configFile);
    const bool wholeImage =
        node.memoryType == kMemorySpi || node.memoryType == kMemorySpiCopyFromOtp;
    const bool blockWithSerial =
        node.memoryType == kMemoryOtp || node.memoryType == kMemorySpiPartialCfg;
    // A whole-image memory type needs a file before anything further is shown, so the node stays
    // incomplete.
    if (wholeImage && IsBlank(node.configFile)) {
        return;
    }

    // The serial type is offered only when a Fennel part is programmed into a memory block that
    // carries a serial.
    if (node.programRequired && node.partType == kPartFennel && blockWithSerial) {
        SetEnabled({kSerialTypeLabel, kSerialTypeList}, true);
        controls_.SetCurrentIndex(kSerialTypeList, node.serialType);
    }

    // A scheme that has not been set yet leaves the node incomplete.
    if (HasSerialScheme(node.serialType)) {
        ShowSerialScheme(index, node);
        if (!node.serialParamsSet) {
            return;
        }
    } else {
        EnableSerialControls(false, false);
        ClearSerialFields();
    }

    // For these memory types either a file or a set scheme is enough: OTP with a blank file but a
    // set scheme is complete.
    if (blockWithSerial && IsBlank(node.configFile) && !node.serialParamsSet) {
        return;
    }
    node.configComplete = true;
}

void ConfigPageModel::ShowSerialScheme(int index, const TcfItem& node) {
    QString alpha;
    QString start;
    QString max;
    QString current;
    // The store fills the four strings and returns the increment. The current-value box shows the
    // prefix followed by the current number.
    const int increment = CTCFData::Instance().GetSerialParams(index, alpha, start, max, current);
    controls_.SetText(kPrefixEdit, alpha);
    controls_.SetText(kStartEdit, start);
    controls_.SetText(kMaxEdit, max);
    controls_.SetText(kIncrementEdit, QString::number(increment));
    controls_.SetText(kCurrentBox, alpha + current);
    if (!node.serialParamsSet) {
        EnableSerialControls(true, false); // the scheme is to be entered
    } else {
        EnableSerialControls(false, true); // locked: only Reset
    }
}

void ConfigPageModel::OnCbnSelchangeComboParttype(int index) {
    CLogger log("CConfigPage::OnCbnSelchangeComboParttype");
    const int node = SelectedNode();
    if (!initialized_ || node < 0) {
        return;
    }
    controls_.SetCurrentIndex(kPartList, index);
    const int selected = controls_.At(kPartList).currentIndex;
    // A row that is already the node's part type changes nothing, and the topology is not marked
    // changed.
    if (selected < 0 || selected == Node(node).partType) {
        return;
    }
    MarkChanged();
    FillMemoryTypeList(selected);
    CTCFData::Instance().SetPartType(node, selected);
    // A new part resets the memory type, so choices made for the old part do not carry over.
    CTCFData::Instance().SetMemoryType(node, kMemoryNone);
    ShowNodeSettings();
}

void ConfigPageModel::OnCbnSelchangeComboMemtype(int index) {
    CLogger log("CConfigPage::OnCbnSelchangeComboMemtype");
    const int node = SelectedNode();
    if (!initialized_ || node < 0) {
        return;
    }
    controls_.SetCurrentIndex(kMemoryList, index);
    // The memory list's rows depend on the part, so the code comes from the item data, not from
    // the row.
    const int memoryType = controls_.At(kMemoryList).CurrentData();
    if (memoryType < 0 || memoryType == Node(node).memoryType) {
        return;
    }
    MarkChanged();
    CTCFData& store = CTCFData::Instance();
    store.SetMemoryType(node, memoryType);
    // A new memory type clears both operations, the file and the serial type; the node then starts
    // over from the operation step.
    store.SetProgramRequiredOption(node, false);
    store.SetVerifyOption(node, false);
    SelectedRecord()->SetNodeConfigFile(QString());
    store.SetSerialType(node, kSerialNone);
    Node(node).configComplete = memoryType == kMemoryNone;
    ShowNodeSettings();
}

void ConfigPageModel::OnBnClickedCheckProgram(bool checked) {
    CLogger log("CConfigPage::OnBnClickedCheckProgram");
    const int node = SelectedNode();
    if (!initialized_ || node < 0) {
        return;
    }
    controls_.Check(kProgramCheck, checked);
    if (checked == Node(node).programRequired) {
        return;
    }
    MarkChanged();
    CTCFData::Instance().SetProgramRequiredOption(node, checked);
    // The serial type is reset because it is offered only while programming.
    CTCFData::Instance().SetSerialType(node, kSerialNone);
    ShowNodeSettings();
}

void ConfigPageModel::OnBnClickedCheckVerifyimage(bool checked) {
    CLogger log("CConfigPage::OnBnClickedCheckVerifyimage");
    const int node = SelectedNode();
    if (!initialized_ || node < 0) {
        return;
    }
    controls_.Check(kVerifyCheck, checked);
    if (checked == Node(node).verify) {
        return;
    }
    MarkChanged();
    CTCFData::Instance().SetVerifyOption(node, checked);
    ShowNodeSettings();
}

QString ConfigPageModel::BrowseFilter(int partType, int memoryType) {
    // A binary image is asked for when the part is of the Aster family or the memory type takes a
    // whole SPI image; otherwise a configuration file.
    const bool binary = partType == kPartAsterFamily || memoryType == kMemorySpi ||
                        memoryType == kMemorySpiCopyFromOtp;
    return QString::fromLatin1(binary ? kBinaryFilter : kConfigurationFilter);
}

void ConfigPageModel::OnBnClickedButtonBrowse() {
    CLogger log("CConfigPage::OnBnClickedButtonBrowse");
    const int node = SelectedNode();
    if (node < 0) {
        return;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.filters = {BrowseFilter(Node(node).partType, Node(node).memoryType)};
    request.mustExist = true;
    const QString current = Node(node).configFile.trimmed();
    if (!current.isEmpty()) {
        // The dialog opens in the folder of the file already chosen, if there is one.
        request.directory = QFileInfo(current).absolutePath();
    }
    const QString path = sheet_.AskFile(request);
    if (path.isEmpty()) {
        return;
    }
    if (SelectedNode() != node) {
        // A board came or went while the dialog was open and the tree was built again: the
        // page no longer shows this node, so the choice is not written into it.
        log.Log(CLogger::kLevelMessage, "The selection changed while choosing a file; %s not used",
                qUtf8Printable(path));
        return;
    }
    // A path longer than kTextLimit is refused with a message, and the node keeps its file.
    if (path.size() > kTextLimit) {
        log.Log(CLogger::kLevelMessage, "Refused a file path of %d characters",
                static_cast<int>(path.size()));
        MessageRequest message;
        message.text = QString::fromLatin1(kPathTooLong);
        message.caption = QString::fromLatin1(windowregistry::kMainWindowCaption);
        message.icon = MessageIcon::Exclamation;
        sheet_.Ask(message);
        return;
    }
    controls_.SetText(kFileBox, path);
    // Choosing the same path again does not mark the topology changed.
    if (path == Node(node).configFile) {
        return;
    }
    MarkChanged();
    SelectedRecord()->SetNodeConfigFile(path);
    ShowNodeSettings();
}

void ConfigPageModel::OnCbnSelchangeComboSerialType(int index) {
    CLogger log("CConfigPage::OnCbnSelchangeComboSerialType");
    const int node = SelectedNode();
    if (!initialized_ || node < 0) {
        return;
    }
    controls_.SetCurrentIndex(kSerialTypeList, index);
    const int selected = controls_.At(kSerialTypeList).currentIndex;
    if (selected < 0 || selected == Node(node).serialType) {
        return;
    }
    MarkChanged();
    CTCFData::Instance().SetSerialType(node, selected);
    // A new serial type clears the scheme (increment 1) and unlocks it, so it must be entered
    // again.
    SelectedRecord()->SetSerialScheme(QString(), QString(), QString(), 1, QString());
    Node(node).serialParamsSet = false;
    ShowNodeSettings();
}

// Skips leading spaces and tabs, then reads decimal digits until a non-digit: " 12ab" gives 12,
// while "" and "-5" give 0. Reading stops once the value passes 100000000, so the largest result,
// 1000000009, stays below INT_MAX.
int ConfigPageModel::ReadIncrement(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t')) {
        ++i;
    }
    int value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        if (value > 100000000) {
            break; // far beyond any accepted increment; keeps the number in range
        }
        value = value * 10 + (text.at(i).unicode() - u'0');
    }
    return value;
}

void ConfigPageModel::OnBnClickedButtonSet() {
    const int node = SelectedNode();
    if (!initialized_ || node < 0) {
        return;
    }
    const bool hex = Node(node).serialType == kSerialSchemeHex;
    const QString prefix = controls_.At(kPrefixEdit).text;
    const QString start = controls_.At(kStartEdit).text;
    const QString max = controls_.At(kMaxEdit).text;
    // A newly set scheme starts with its current value at the start value.
    const QString current = start;
    const int increment = ReadIncrement(controls_.At(kIncrementEdit).text);
    const int code = ValidateSerialParams(prefix, start, max, current, increment, hex);
    if (code != SERIAL_OK) {
        MessageRequest message;
        message.text =
            QString::fromLatin1(kSerialErrorMessage)
                .arg(QString::fromLatin1(
                    SerialErrorText[code >= 0 && code < kSerialResultCount ? code
                                                                           : SERIAL_UNKNOWN]));
        message.caption = QString::fromLatin1(windowregistry::kMainWindowCaption);
        sheet_.Ask(message);
        return;
    }
    SelectedRecord()->SetSerialScheme(prefix, start, max, increment, current);
    Node(node).serialParamsSet = true;
    controls_.SetText(kCurrentBox, prefix + current);
    ShowNodeSettings();
}

void ConfigPageModel::OnBnClickedButtonReset() {
    const int node = SelectedNode();
    if (!initialized_ || node < 0) {
        return;
    }
    // Confirmation is asked only when a scheme is set. A scheme that was never set is cleared at
    // once.
    if (Node(node).serialParamsSet) {
        MessageRequest question;
        question.text = QString::fromLatin1(kResetQuestion);
        question.caption = QString::fromLatin1(windowregistry::kMainWindowCaption);
        question.icon = MessageIcon::Exclamation;
        question.buttons = MessageButtons::OkCancel;
        if (sheet_.Ask(question) != MessageAnswer::Ok || SelectedNode() != node) {
            return; // cancelled, or the tree was built again while the box was open
        }
    }
    MarkChanged();
    SelectedRecord()->SetSerialScheme(QString(), QString(), QString(), 1, QString());
    Node(node).serialParamsSet = false;
    ShowNodeSettings();
}

void ConfigPageModel::OnBnClickedButtonDumpOtp() {
    sheet_.DumpAllOTP();
}

QString ConfigPageModel::OnEditChanged(int id, const QString& typed) {
    const ControlTemplate* control = ConfigPageTemplate().Find(id);
    // Unknown ids and controls that are not edits get the typed text back unchanged.
    if (control == nullptr || control->kind != ControlKind::Edit) {
        return typed;
    }
    // The edit's flags come from the template and its limit from controls_. The filtered text is
    // stored and returned for the view to show.
    const QString text = ApplyEditInputRules(control->flags, controls_.At(id).textLimit, typed);
    controls_.SetText(id, text);
    return text;
}
