#include "ui/page_scroller.h"

PageScroller::PageScroller(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus); // the page's controls take the focus, not the frame around
    setWidget(page);
}

QSize PageScroller::sizeHint() const {
    return widget()->sizeHint();
}
