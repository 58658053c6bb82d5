// The sheet's tab control. It never changes the page by itself: a click on a tab, the
// keyboard's page switching or a screen reader's action on a tab only asks, through
// PageRequested; the sheet decides and brings the page to the front with ShowPage.
#pragma once

#include <QTabWidget>

class SheetTabs : public QTabWidget {
    Q_OBJECT

public:
    explicit SheetTabs(QWidget* parent = nullptr);

    void ShowPage(int index);

Q_SIGNALS:
    void PageRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A tab made current by any other way (an accessibility action sets the tab bar's index
    // itself): the page the sheet chose comes back, and the sheet is asked.
    void OnTabBarChanged(int index);

    int shown_ = 0; // the page the sheet brought to the front
    bool showing_ = false;
};
