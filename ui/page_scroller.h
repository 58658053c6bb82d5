// Shows a page at its template size or larger; on a screen too small for the template the page
// scrolls instead of being squeezed.
#pragma once

#include <QScrollArea>

class PageScroller : public QScrollArea {
    Q_OBJECT

public:
    PageScroller(QWidget* page, QWidget* parent);
    QSize sizeHint() const override;
};
