// CProgrammerPage: the execution page (dialog 105). It shows its model's control states and
// hands START, STOP and the radio buttons to the model. The production counters stand where
// the template keeps its hidden settings group, with the button that exports the record.
#pragma once

#include "ledger/production_counters.h"
#include "pages/programmer_page_model.h"
#include "ui/dialog_page.h"

#include <optional>

class CSheet;
class CountersPanel;
class QTimer;
class StatusBox;

class CProgrammerPage : public DialogPage {
    Q_OBJECT

public:
    explicit CProgrammerPage(CSheet& sheet, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnSetActive();
    void ShowStartButton();
    void ShowExecutionOption(bool once);
    void AddStatus(const QString& text);
    void ShowCounters(const std::optional<ProductionCounters>& counters);
    // Export record...: the days, the file, then the export; the operator is told the result.
    void OnBnClickedExportRecord();

    ProgrammerPageModel& Model() { return model_; }
    const ProgrammerPageModel& Model() const { return model_; }
    StatusBox* StatusBoxWidget() const;
    CountersPanel* Counters() const { return counters_; }
    void Refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Today's counters start from nothing at midnight, also when no board reports then.
    void ScheduleDayChange();

    CSheet& sheet_;
    ProgrammerPageModel model_;
    CountersPanel* counters_ = nullptr;
    QTimer* dayChange_ = nullptr;
};
