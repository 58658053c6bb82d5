// The execution page's tab. The page sits in a scroller at its template size or larger. When
// the window gives more room than the page needs, the board view takes it (beside the page or
// below it, where the room is larger; the page keeps a share so its tree and status box grow
// too); without room for a tile the board view is not shown. When the window is too small for
// the page, the page scrolls and a strip below it keeps START, STOP and the execution option
// in view: those controls move into the strip until there is room again.
#pragma once

#include <QWidget>

class BoardView;
class BoardViewModel;
class CProgrammerPage;
class PageScroller;
class QGroupBox;
class QHBoxLayout;

class ExecutionTab : public QWidget {
    Q_OBJECT

public:
    ExecutionTab(CProgrammerPage& page, BoardViewModel& boards, QWidget* parent = nullptr);

    // The board view may be shown (the window's View > Board View).
    void SetBoardViewWanted(bool wanted);
    bool BoardViewWanted() const { return boardWanted_; }
    BoardView& Boards() const { return *boards_; }
    PageScroller& Scroller() const { return *scroller_; }
    // START, STOP and the execution option are in the strip below the page.
    bool ControlsPinned() const { return pinned_; }
    QWidget& Strip() const { return *strip_; }

    // The page's template size: the board view only takes room the window has beyond it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void LayOut();
    void Pin(bool pinned);

    CProgrammerPage& page_;
    PageScroller* scroller_ = nullptr;
    BoardView* boards_ = nullptr;
    QWidget* strip_ = nullptr;
    QGroupBox* stripOption_ = nullptr;
    QHBoxLayout* stripLayout_ = nullptr;
    bool boardWanted_ = true;
    bool pinned_ = false;
};
