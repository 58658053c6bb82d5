// The execution page's counters: boards passed and failed, the yield and the serial numbers
// used, for the current run and for today at this bench, with the button that exports the
// production record. Without a record it says so instead of numbers. The title says which
// record it shows; the tooltip names the record's place.
#pragma once

#include "app/ledger_health.h"
#include "ledger/production_counters.h"
#include "pages/counters_text.h"

#include <QGroupBox>

#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;

class CountersPanel : public QGroupBox {
    Q_OBJECT

public:
    explicit CountersPanel(QWidget* parent = nullptr);

    void ShowCounters(const std::optional<ProductionCounters>& counters);
    // The line database's state below the numbers: whether it answers, rows waiting for it.
    void ShowLedgerHealth(const LedgerHealth& health);
    QString LedgerHealthText() const;
    const counterstext::CountersText& Shown() const { return shown_; }
    QPushButton* ExportButton() const { return export_; }

Q_SIGNALS:
    void ExportRequested();

private:
    // The number labels of one column, named `prefix` + Passed/Failed/Yield/SerialsUsed.
    struct Column {
        QLabel* title = nullptr;
        QLabel* passed = nullptr;
        QLabel* failed = nullptr;
        QLabel* yield = nullptr;
        QLabel* serialsUsed = nullptr;
    };
    // The rows' names are given to the numbers (screen readers read "Today, Passed").
    Column AddColumn(QGridLayout& grid, int column, const char* title, const char* prefix,
                     const QStringList& rows);
    static void ShowColumn(const Column& column, const counterstext::CountsText& text);

    QWidget* numbers_ = nullptr;
    QLabel* noRecord_ = nullptr;
    QLabel* ledgerHealth_ = nullptr;
    Column run_;
    Column today_;
    Column lineToday_; // shown in line mode only
    QPushButton* export_ = nullptr;
    counterstext::CountersText shown_;
};
