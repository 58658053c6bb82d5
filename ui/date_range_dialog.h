// The small dialog that asks which days of the production record to export: a first and a
// last day (local dates, shown as yyyy-MM-dd, with a calendar). OK is greyed while the first
// day comes after the last.
#pragma once

#include "pages/record_export_text.h"

#include <QDialog>

class QDateEdit;
class QPushButton;

class DateRangeDialog : public QDialog {
    Q_OBJECT

public:
    DateRangeDialog(const recordexport::DayRange& initial, QWidget* parent = nullptr);

    recordexport::DayRange Range() const;
    QDateEdit* FirstDayEdit() const { return first_; }
    QDateEdit* LastDayEdit() const { return last_; }
    QPushButton* OkButton() const { return ok_; }

private:
    void UpdateOk();

    QDateEdit* first_ = nullptr;
    QDateEdit* last_ = nullptr;
    QPushButton* ok_ = nullptr;
};
