/*
 * Collects the alarm lines of the production record's health and of every board tile whose look
 * raises an alarm, and shows them in the red banner. Refresh runs on any board change, on a tile
 * change that touches an alarm, and on new health. Each time it rebuilds all lines and stops early
 * when they equal the shown ones.
 */
#include "ui/alarm_banner.h"

#include "pages/board_view_model.h"
#include "pages/ledger_health_text.h"

#include <QAccessible>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr double kTextScale = 1.3;
const QColor kBannerRed(200, 0, 0);

} // namespace

AlarmBanner::AlarmBanner(BoardViewModel& boards, QWidget* parent)
    : QFrame(parent), boards_(boards) {
    setObjectName(QStringLiteral("alarmBanner"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBannerRed);
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    QFont font = text_->font();
    font.setPointSizeF(font.pointSizeF() * kTextScale);
    font.setBold(true);
    text_->setFont(font);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(text_);
    hide();
    connect(&boards_, &BoardViewModel::Changed, this, &AlarmBanner::Refresh);
    // A tile that neither raises nor raised an alarm changes nothing here.
    connect(&boards_, &BoardViewModel::TileChanged, this, [this](int index) {
        const BoardTile& tile = boards_.Tiles().at(static_cast<std::size_t>(index));
        // Checking alarmed_ as well means a tile that stops alarming still has its line removed.
        if (LookOfTile(tile).alarm || alarmed_.contains(tile.position)) {
            Refresh();
        }
    });
}

void AlarmBanner::ShowLedgerHealth(const LedgerHealth& health) {
    health_ = health;
    Refresh();
}

void AlarmBanner::Refresh() {
    // Health lines come first, then tile lines in tile order.
    QStringList lines = ledgerhealth::AlarmLines(health_);
    alarmed_.clear();
    for (const BoardTile& tile : boards_.Tiles()) {
        if (LookOfTile(tile).alarm) {
            lines.push_back(TileAlarmLine(tile));
            alarmed_.insert(tile.position);
        }
    }
    // An unchanged banner gives no alert, no count and no sound.
    if (lines == lines_) {
        return;
    }
    bool newAlarm = false;
    // Only a line not shown before counts as new. Shown {A} then {A, B} raises once. Then {A}
    // again, or {B, A}, raises nothing.
    for (const QString& line : lines) {
        newAlarm = newAlarm || !lines_.contains(line);
    }
    lines_ = lines;
    text_->setText(lines.join(u'\n'));
    setAccessibleName(lines.join(QStringLiteral("; ")));
    // The banner is hidden when no line is left.
    setVisible(!lines.isEmpty());
    if (newAlarm) {
        ++raised_;
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        if (soundOn_) {
            QApplication::beep();
        }
    }
}
