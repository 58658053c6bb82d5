/*
 * Installs one shared wheel filter on the combo boxes and spin boxes under a widget. The filter
 * turns wheel events away from any of them that lacks the focus.
 */
#include "ui/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace {

class WheelFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Wheel && widget != nullptr && !widget->hasFocus()) {
            event->ignore(); // the parent gets the turn
            // Returning true keeps the wheel away from the unfocused box, and the ignored event is
            // then offered to its parents.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

void Guard(QWidget& widget, QObject& filter) {
    // The wheel gives no focus either: only a click or Tab does.
    widget.setFocusPolicy(Qt::StrongFocus);
    widget.installEventFilter(&filter);
}

} // namespace

void GuardWheel(QWidget& root) {
    // Parented to root, the one filter is freed with it; widgets added after this call are not
    // guarded.
    auto* filter = new WheelFilter(&root);
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.push_front(&root);
    for (QWidget* widget : widgets) {
        if (qobject_cast<QComboBox*>(widget) != nullptr ||
            qobject_cast<QAbstractSpinBox*>(widget) != nullptr) {
            Guard(*widget, *filter);
        }
    }
}
