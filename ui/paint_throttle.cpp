#include "ui/paint_throttle.h"

#include <QWidget>

PaintThrottle::PaintThrottle(QWidget* widget) : QObject(widget), widget_(widget) {
    timer_.setSingleShot(true);
    timer_.setInterval(kIntervalMs);
    // Painted right away, not when the event loop gets to it: a change handled before that
    // would hold the updates again, and on a busy line the paint could wait for ever.
    connect(&timer_, &QTimer::timeout, this, [this] {
        widget_->setUpdatesEnabled(true);
        widget_->repaint();
    });
}

void PaintThrottle::Changed() {
    if (!timer_.isActive()) {
        widget_->setUpdatesEnabled(false);
        timer_.start();
    }
}
