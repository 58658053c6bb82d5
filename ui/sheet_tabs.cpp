/*
 * A tab widget whose tab bar never changes the page by itself. Clicks, keys and the tab bar's own
 * changes become PageRequested signals, and the page changes only when ShowPage is called. shown_
 * holds the index last passed to ShowPage. showing_ marks this widget's own setCurrentIndex calls
 * so that OnTabBarChanged ignores them.
 */
#include "ui/sheet_tabs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

SheetTabs::SheetTabs(QWidget* parent) : QTabWidget(parent) {
    tabBar()->installEventFilter(this);
    tabBar()->setFocusPolicy(Qt::NoFocus);
    connect(tabBar(), &QTabBar::currentChanged, this, &SheetTabs::OnTabBarChanged);
}

void SheetTabs::ShowPage(int index) {
    shown_ = index;
    if (currentIndex() != index) {
        showing_ = true;
        setCurrentIndex(index);
        showing_ = false;
    }
}

void SheetTabs::OnTabBarChanged(int index) {
    // If the tab bar switches anyway, it is put back on the shown page and the switch is passed on
    // as a request.
    if (showing_ || index == shown_ || index < 0) {
        return;
    }
    showing_ = true;
    setCurrentIndex(shown_);
    showing_ = false;
    Q_EMIT PageRequested(index);
}

bool SheetTabs::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tabBar()) {
        return QTabWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            const int index = tabBar()->tabAt(mouse->position().toPoint());
            // A press on the current tab, or outside any tab, asks for nothing.
            if (index >= 0 && index != currentIndex()) {
                Q_EMIT PageRequested(index);
            }
        }
        // Every press is swallowed, so the bar never selects the tab itself.
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        return true; // the tab bar would switch pages by itself
    default:
        return QTabWidget::eventFilter(watched, event);
    }
}

void SheetTabs::keyPressEvent(QKeyEvent* event) {
    const bool next = (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown) &&
                      (event->modifiers() & Qt::ControlModifier) != 0;
    const bool previous = (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp) &&
                          (event->modifiers() & Qt::ControlModifier) != 0;
    if (next || previous) {
        const int pages = count();
        if (pages > 1) {
            // Moving back adds pages - 1 to stay non-negative. With three pages, going back from
            // page 0 gives (0 + 2) % 3 = 2, and going forward from page 2 gives 3 % 3 = 0.
            Q_EMIT PageRequested((currentIndex() + (next ? 1 : pages - 1)) % pages);
        }
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}
