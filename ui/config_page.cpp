/*
 * Puts the configuration page on screen: DialogPage builds the widgets from the template, and
 * ConfigPageModel holds the state and handles the operator's actions. Each wired signal calls one
 * model handler, and Refresh then copies the model's control states back onto the widgets. Status
 * text goes through the model, whose listener feeds the status box. The line edits are handled
 * differently: they do not refresh, and instead take back whatever text the model keeps.
 */
#include "ui/config_page.h"

#include "ui/status_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

CConfigPage::CConfigPage(CSheet& sheet, QWidget* parent)
    : DialogPage(ConfigPageTemplate(), treecolors::ConfigPageLegend, ConfigPageModel::kStatusBox,
                 parent),
      model_(sheet) {
    // The box is given the model's whole status together with how much was removed and the line
    // just added.
    model_.SetStatusListener([this](qsizetype removed, const QString& line) {
        StatusBoxWidget()->ShowAppended(model_.Status(), removed, line);
    });
    Connect();
}

void CConfigPage::Connect() {
    using M = ConfigPageModel;
    auto list = [this](int id, void (M::*handler)(int)) {
        // activated fires only for the operator's choice, never for the index ShowControls sets,
        // so a refresh cannot call the handler again.
        connect(ControlAs<QComboBox>(id), &QComboBox::activated, this, [this, handler](int index) {
            (model_.*handler)(index);
            Refresh();
        });
    };
    list(M::kPartList, &M::OnCbnSelchangeComboParttype);
    list(M::kMemoryList, &M::OnCbnSelchangeComboMemtype);
    list(M::kSerialTypeList, &M::OnCbnSelchangeComboSerialType);

    // Toggled, not clicked: a screen reader's action toggles without a click, and the page's
    // own updates block the signal.
    auto check = [this](int id, void (M::*handler)(bool)) {
        connect(ControlAs<QCheckBox>(id), &QCheckBox::toggled, this, [this, handler](bool on) {
            (model_.*handler)(on);
            Refresh();
        });
    };
    check(M::kProgramCheck, &M::OnBnClickedCheckProgram);
    check(M::kVerifyCheck, &M::OnBnClickedCheckVerifyimage);

    auto button = [this](int id, void (M::*handler)()) {
        connect(ControlAs<QPushButton>(id), &QPushButton::clicked, this, [this, handler] {
            (model_.*handler)();
            Refresh();
        });
    };
    button(M::kBrowseButton, &M::OnBnClickedButtonBrowse);
    button(M::kSetButton, &M::OnBnClickedButtonSet);
    button(M::kResetButton, &M::OnBnClickedButtonReset);
    button(M::kDumpOtpButton, &M::OnBnClickedButtonDumpOtp);

    for (const int id : {M::kPrefixEdit, M::kStartEdit, M::kMaxEdit, M::kIncrementEdit}) {
        QLineEdit* edit = ControlAs<QLineEdit>(id);
        // textEdited, unlike textChanged, is not emitted by setText, so writing the kept text back
        // here or in ShowControls does not re-enter this handler.
        connect(edit, &QLineEdit::textEdited, this, [this, id, edit](const QString& text) {
            const QString kept = model_.OnEditChanged(id, text);
            // The text is written back only when the model changed it, so ordinary typing leaves
            // the edit and its cursor alone.
            if (kept != text) {
                edit->setText(kept);
            }
        });
    }
}

void CConfigPage::OnInitDialog(bool otpDumpFlag) {
    model_.OnInitDialog(otpDumpFlag);
    // The model is initialised before Refresh, so the first refresh shows the initial state.
    Refresh();
}

void CConfigPage::UpdateCfgSettingUI() {
    model_.UpdateCfgSettingUI();
    Refresh();
}

void CConfigPage::AddStatus(const QString& text) {
    // No Refresh here: the status listener updates the box.
    model_.AddStatus(text);
}

StatusBox* CConfigPage::StatusBoxWidget() const {
    return ControlAs<StatusBox>(ConfigPageModel::kStatusBox);
}

void CConfigPage::Refresh() {
    ShowControls(model_.Controls());
}
