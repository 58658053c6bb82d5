/*
 * Asks for a range of days with two calendar date edits, filled from the given range. Range always
 * reads both edits afresh, and OK stays enabled only while that range is valid. The dialog keeps
 * the fixed size of its layout.
 */
#include "ui/date_range_dialog.h"

#include "ui/wheel_guard.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDateEdit* MakeDateEdit(const QDate& date, QWidget* parent) {
    auto* edit = new QDateEdit(date, parent);
    // The shown format is the same one the record export uses.
    edit->setDisplayFormat(QString::fromLatin1(recordexport::kDateFormat));
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

DateRangeDialog::DateRangeDialog(const recordexport::DayRange& initial, QWidget* parent)
    : QDialog(parent) {
    using namespace recordexport;
    setWindowTitle(QString::fromLatin1(kRangeTitle));
    first_ = MakeDateEdit(initial.first, this);
    first_->setObjectName(QStringLiteral("firstDay"));
    last_ = MakeDateEdit(initial.last, this);
    last_->setObjectName(QStringLiteral("lastDay"));

    auto* form = new QFormLayout;
    form->addRow(QString::fromLatin1(kFirstDayLabel), first_);
    form->addRow(QString::fromLatin1(kLastDayLabel), last_);
    auto* hint = new QLabel(QString::fromLatin1(kRangeHint), this);
    hint->setTextFormat(Qt::PlainText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(buttons);
    // The dialog cannot be resized. It takes exactly the size of its layout.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Either date changing rechecks the range, so OK follows every edit, including a pick from the
    // calendar.
    connect(first_, &QDateEdit::dateChanged, this, &DateRangeDialog::UpdateOk);
    connect(last_, &QDateEdit::dateChanged, this, &DateRangeDialog::UpdateOk);
    GuardWheel(*this);
    // Checked once at the start, because dateChanged fires only on a change and an invalid initial
    // range must still grey OK.
    UpdateOk();
}

recordexport::DayRange DateRangeDialog::Range() const {
    return {first_->date(), last_->date()};
}

void DateRangeDialog::UpdateOk() {
    ok_->setEnabled(Range().IsValid());
}
