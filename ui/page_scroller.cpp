#include "ui/page_scroller.h"

PageScroller::PageScroller(QWidget* page, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(page);
}

QSize PageScroller::sizeHint() const {
    return widget()->sizeHint();
}
