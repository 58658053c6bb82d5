// Paints a widget at most once per interval however often it changes. Status events come by
// the thousand a second on a busy line; painting the tree, the board tiles and the status box
// once per event would crowd the events out. What the widget holds is current at once: only
// its painting waits, for one interval at most (and a repaint asked for meanwhile with it).
#pragma once

#include <QObject>
#include <QTimer>

class QWidget;

class PaintThrottle : public QObject {
public:
    static constexpr int kIntervalMs = 30;

    // Lives as long as `widget` does (it is the widget's child).
    explicit PaintThrottle(QWidget* widget);

    // `widget` has changed: it is painted when the interval ends, once for all the changes
    // made meanwhile.
    void Changed();

private:
    QWidget* widget_;
    QTimer timer_;
};
