/*
 * Shows production counters in a group box. A grid has one column each for the run, today and the
 * line today, and one row each for passed, failed, yield and serial numbers used. The box also
 * holds a note shown when there is no record, a line for the line database's health in red, and
 * the export button. ShowCounters takes every text from counterstext::Describe, fills the columns
 * and shows either the grid or the note. The constructor calls it with no counters, so the panel
 * starts in that state. ShowLedgerHealth shows or hides the health line on its own.
 */
#include "ui/counters_panel.h"

#include "pages/ledger_health_text.h"
#include "ui/enter_key.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The panel fits the template's empty area: little space around and between the lines.
constexpr int kLineSpacing = 2;
constexpr int kColumnSpacing = 24;
constexpr int kMargin = 6;

// Plain text, so a record name or count is never read as rich text. Vertical centring is always
// added to the given horizontal alignment.
QLabel* MakeLabel(const QString& text, Qt::Alignment alignment, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

} // namespace

CountersPanel::CountersPanel(QWidget* parent)
    : QGroupBox(QString::fromLatin1(counterstext::kThisBenchTitle), parent) {
    using namespace counterstext;
    numbers_ = new QWidget(this);
    auto* grid = new QGridLayout(numbers_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(kLineSpacing);
    grid->setHorizontalSpacing(kColumnSpacing);
    // Row 0 holds the column titles, so the row names start at row 1 in column 0. The three number
    // columns take columns 1 to 3.
    int row = 1;
    // The row names are kept so AddColumn can give each number an accessible name.
    QStringList rows;
    for (const char* name : {kPassedRow, kFailedRow, kYieldRow, kSerialsUsedRow}) {
        rows.push_back(QString::fromLatin1(name));
        grid->addWidget(MakeLabel(rows.back(), Qt::AlignLeft, numbers_), row++, 0);
    }
    run_ = AddColumn(*grid, 1, kRunColumn, "run", rows);
    today_ = AddColumn(*grid, 2, kTodayColumn, "today", rows);
    lineToday_ = AddColumn(*grid, 3, kLineTodayColumn, "lineToday", rows);

    noRecord_ = MakeLabel(QString::fromLatin1(kNoRecord), Qt::AlignLeft, this);
    noRecord_->setObjectName(QStringLiteral("noRecord"));
    noRecord_->setWordWrap(true);

    ledgerHealth_ = MakeLabel(QString(), Qt::AlignLeft, this);
    ledgerHealth_->setObjectName(QStringLiteral("ledgerHealth"));
    ledgerHealth_->setWordWrap(true);
    // The red comes from the palette's text colour, not from a style sheet.
    QPalette alarm = ledgerHealth_->palette();
    alarm.setColor(QPalette::WindowText, QColor(200, 0, 0));
    ledgerHealth_->setPalette(alarm);
    ledgerHealth_->setVisible(false);

    export_ = new QPushButton(QString::fromLatin1(kExportButton), this);
    export_->setObjectName(QStringLiteral("exportRecord"));
    export_->setAutoDefault(false); // Enter never commits the sheet ...
    PressWithEnter(*export_);       // ... but presses the button that has the focus
    connect(export_, &QPushButton::clicked, this, &CountersPanel::ExportRequested);

    // The numbers take the panel's width (three columns in line mode); the button sits below
    // them on the right.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kLineSpacing, kMargin, kMargin);
    layout->setSpacing(kLineSpacing);
    layout->addWidget(numbers_, 0, Qt::AlignTop | Qt::AlignLeft);
    // The note takes the free height below the grid when the grid is hidden.
    layout->addWidget(noRecord_, 1);
    // The line database's state stands beside the button, where the row has room.
    auto* buttonRow = new QHBoxLayout;
    // The health text stretches across the row, and the button stays at its natural size at the
    // bottom right.
    buttonRow->addWidget(ledgerHealth_, 1);
    buttonRow->addStretch(0);
    buttonRow->addWidget(export_, 0, Qt::AlignBottom);
    layout->addLayout(buttonRow);
    ShowCounters(std::nullopt);
}

CountersPanel::Column CountersPanel::AddColumn(QGridLayout& grid, int column, const char* title,
                                               const char* prefix, const QStringList& rows) {
    Column labels;
    labels.title = MakeLabel(QString::fromLatin1(title), Qt::AlignRight, numbers_);
    grid.addWidget(labels.title, 0, column);
    int row = 1;
    // This order must match the order of the row names in the constructor, because each number's
    // accessible name takes the row name at the same index. rows.value gives an empty string if
    // there are fewer names.
    for (auto [label, name] : {std::pair{&labels.passed, "Passed"},
                               {&labels.failed, "Failed"},
                               {&labels.yield, "Yield"},
                               {&labels.serialsUsed, "SerialsUsed"}}) {
        *label = MakeLabel(QString(), Qt::AlignRight, numbers_);
        (*label)->setObjectName(QString::fromLatin1(prefix) + QString::fromLatin1(name));
        (*label)->setAccessibleName(labels.title->text() + QStringLiteral(", ") +
                                    rows.value(row - 1));
        // For example, prefix "today" and "Yield" give the object name "todayYield" in row 3.
        grid.addWidget(*label, row++, column);
    }
    return labels;
}

void CountersPanel::ShowColumn(const Column& column, const counterstext::CountsText& text) {
    column.passed->setText(text.passed);
    column.failed->setText(text.failed);
    column.yield->setText(text.yield);
    column.serialsUsed->setText(text.serialsUsed);
}

void CountersPanel::ShowCounters(const std::optional<ProductionCounters>& counters) {
    shown_ = counterstext::Describe(counters);
    ShowColumn(run_, shown_.run);
    ShowColumn(today_, shown_.today);
    // Without a line-today count the column is filled with empty texts and then hidden together
    // with its title.
    ShowColumn(lineToday_, shown_.lineToday.value_or(counterstext::CountsText{}));
    for (QLabel* label : {lineToday_.passed, lineToday_.failed, lineToday_.yield,
                          lineToday_.serialsUsed, lineToday_.title}) {
        label->setVisible(shown_.lineToday.has_value());
    }
    setTitle(shown_.title);
    // The grid and the note are never shown together, and export is possible only while a record
    // is available.
    numbers_->setVisible(shown_.available);
    noRecord_->setVisible(!shown_.available);
    export_->setEnabled(shown_.available);
    // The tooltip carries the record's name from Describe.
    setToolTip(shown_.recordName);
}

void CountersPanel::ShowLedgerHealth(const LedgerHealth& health) {
    const QStringList lines = ledgerhealth::CountersLines(health);
    ledgerHealth_->setText(lines.join(u'\n'));
    ledgerHealth_->setVisible(!lines.isEmpty());
}

QString CountersPanel::LedgerHealthText() const {
    // isHidden looks at the label's own flag, so the text is returned even while the panel itself
    // is not on screen.
    return ledgerHealth_->isHidden() ? QString() : ledgerHealth_->text();
}
