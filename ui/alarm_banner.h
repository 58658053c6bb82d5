// The banner above the pages that nobody can miss: red, in large letters, one line per alarm
// (a failed or refused board, a device that cannot be opened, a paused production record, a
// line database that does not answer). Hidden while there is nothing to say. A new alarm is
// announced to screen readers and, when the operator wants it, with a sound.
#pragma once

#include "app/ledger_health.h"

#include <QFrame>
#include <QSet>
#include <QStringList>

class BoardViewModel;
class QLabel;

class AlarmBanner : public QFrame {
    Q_OBJECT

public:
    explicit AlarmBanner(BoardViewModel& boards, QWidget* parent = nullptr);

    void ShowLedgerHealth(const LedgerHealth& health);
    void SetSoundOn(bool on) { soundOn_ = on; }
    const QStringList& Lines() const { return lines_; }
    // Alarms that began since the window opened (each one once).
    int AlarmsRaised() const { return raised_; }

private:
    void Refresh();

    BoardViewModel& boards_;
    LedgerHealth health_;
    QLabel* text_ = nullptr;
    QStringList lines_;
    QSet<QString> alarmed_; // positions whose tiles raise an alarm now
    bool soundOn_ = false;
    int raised_ = 0;
};
