/*
 * Splits the execution tab between a scroller holding the programmer page, a board view, and a
 * strip that takes over the start, stop and execution-option controls when the page does not fit.
 * LayOut runs on resize, on show and when the board view is toggled, but only while the tab is
 * visible. It first carves the board area out of the room beyond the page's minimum size. It then
 * lets Pin move the four controls between the page and the strip, which happens only when the
 * pinned state actually changes.
 */
#include "ui/execution_tab.h"

#include "pages/programmer_page_model.h"
#include "ui/board_view.h"
#include "ui/page_scroller.h"
#include "ui/programmer_page.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

namespace {

constexpr int kStripMargin = 4;
// The share of the room beyond the page that goes to the board view; the page keeps the rest.
constexpr int kBoardShareNumerator = 2;
constexpr int kBoardShareDenominator = 3;

// The board takes two thirds of the spare room but never less than one tile; e.g. 300 spare pixels
// with a 250-pixel tile gives max(250, 200) = 250, leaving the page 50.
int BoardShare(int room, int least) {
    return std::max(least, room * kBoardShareNumerator / kBoardShareDenominator);
}

} // namespace

ExecutionTab::ExecutionTab(CProgrammerPage& page, BoardViewModel& boards, QWidget* parent)
    : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("executionTab"));
    scroller_ = new PageScroller(&page, this);
    boards_ = new BoardView(boards, this);
    strip_ = new QWidget(this);
    strip_->setObjectName(QStringLiteral("controlStrip"));
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(kStripMargin, kStripMargin, kStripMargin, kStripMargin);
    stripOption_ = new QGroupBox(QStringLiteral("Execution Option"), strip_);
    stripOption_->setLayout(new QHBoxLayout);
    stripLayout_->addWidget(stripOption_);
    // Hidden until Pin shows it for a page that does not fit.
    strip_->hide();
}

QSize ExecutionTab::sizeHint() const {
    return scroller_->sizeHint();
}

QSize ExecutionTab::minimumSizeHint() const {
    // A zero minimum lets the window shrink the tab below the page; LayOut then pins the controls
    // to the strip instead of refusing the size.
    return {0, 0};
}

void ExecutionTab::SetBoardViewWanted(bool wanted) {
    boardWanted_ = wanted;
    LayOut();
}

void ExecutionTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void ExecutionTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    LayOut();
}

void ExecutionTab::LayOut() {
    if (!isVisible()) {
        return; // a tab behind the other has no size of its own yet
    }
    const QSize page = page_.minimumSize();
    const QSize tile = boards_->sizeHint();
    QRect pageArea = rect();
    QRect boardArea;
    if (boardWanted_) {
        const int roomRight = width() - page.width();
        const int roomBelow = height() - page.height();
        const bool fitsRight = roomRight >= tile.width();
        const bool fitsBelow = roomBelow >= tile.height();
        // Where the room is larger, of the sides that hold a tile at all.
        const bool right = fitsRight && (!fitsBelow || qint64(roomRight) * height() >=
                                                           qint64(roomBelow) * width());
        // The choice above compares the spare room as fractions of the tab by cross-multiplying,
        // in 64 bits so the products cannot overflow; e.g. a 1000x500 tab with 400 to the right
        // and 200 below gives 400*500 = 200*1000, and the tie goes to the right.
        if (right) {
            const int w = BoardShare(roomRight, tile.width());
            boardArea = QRect(width() - w, 0, w, height());
            pageArea.setWidth(width() - w);
        } else if (fitsBelow) {
            const int h = BoardShare(roomBelow, tile.height());
            boardArea = QRect(0, height() - h, width(), h);
            pageArea.setHeight(height() - h);
        }
    }
    // A default QRect is invalid, so the board view is hidden when it is not wanted or neither
    // side holds a tile.
    boards_->setVisible(boardArea.isValid());
    if (boardArea.isValid()) {
        boards_->setGeometry(boardArea);
    }
    // Whether to pin is judged on the area left after the board; the strip's height then comes off
    // the bottom of that area, so the scroller sits above the strip.
    Pin(pageArea.width() < page.width() || pageArea.height() < page.height());
    if (pinned_) {
        const int stripHeight = strip_->sizeHint().height();
        strip_->setGeometry(pageArea.left(), pageArea.bottom() + 1 - stripHeight, pageArea.width(),
                            stripHeight);
        pageArea.setHeight(std::max(0, pageArea.height() - stripHeight));
    }
    scroller_->setGeometry(pageArea);
}

void ExecutionTab::Pin(bool pinned) {
    // Reparenting only on a change keeps the repeated layouts of resizing from moving the controls
    // back and forth.
    if (pinned == pinned_) {
        return;
    }
    pinned_ = pinned;
    using M = ProgrammerPageModel;
    QWidget* group = page_.GroupEnclosing(M::kRadioOnce);
    QWidget* radios[] = {page_.Control(M::kRadioOnce), page_.Control(M::kRadioAutomated)};
    QWidget* buttons[] = {page_.Control(M::kStartButton), page_.Control(M::kStopButton)};
    if (pinned) {
        for (QWidget* radio : radios) {
            stripOption_->layout()->addWidget(radio);
        }
        for (QWidget* button : buttons) {
            stripLayout_->addWidget(button, 1);
        }
    } else {
        // Unpinning hands all four controls back to the page, and Relayout puts them at their
        // template places again.
        for (QWidget* widget : {radios[0], radios[1], buttons[0], buttons[1]}) {
            widget->setParent(&page_);
        }
        page_.Relayout();
    }
    if (group != nullptr) {
        group->setVisible(!pinned); // its controls are in the strip
    }
    // A widget given a new parent is hidden, so the radios are shown again here; the buttons are
    // left for Refresh to show as the run stands.
    for (QWidget* radio : radios) {
        radio->show();
    }
    page_.Refresh(); // START or STOP (or neither), as the run stands
    strip_->setVisible(pinned);
}
