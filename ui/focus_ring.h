// A ring around whichever control of a window has the keyboard focus, so that every Tab stop
// shows where the focus is, also controls whose style draws no focus (read-only boxes, the
// tree, radio buttons). It lies over the control's surroundings and lets clicks through.
#pragma once

#include <QPointer>
#include <QWidget>

class FocusRing : public QWidget {
    Q_OBJECT

public:
    // Rings the focus of `window` and the widgets inside it.
    explicit FocusRing(QWidget& window);

    // The control the ring is around now, or null.
    QWidget* Target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Follow(QWidget* focused);
    void Place();

    QWidget& window_;
    QPointer<QWidget> target_;
};
