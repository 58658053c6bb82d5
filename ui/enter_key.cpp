/*
 * Makes plain Enter or Return on a button click it. The event filter is parented to the button it
 * watches, and it swallows every such press, even one it does not turn into a click.
 */
#include "ui/enter_key.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace {

class EnterFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keypad Enter carries KeypadModifier, so that bit is masked off; Enter with Shift, Ctrl
        // or Alt passes on untouched.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!enter || !plain) {
            return QObject::eventFilter(watched, event);
        }
        if (button->isEnabled() && button->isVisible() && !key->isAutoRepeat()) {
            button->click();
        }
        // Returning true for a disabled, hidden or auto-repeated press too keeps Enter from going
        // past the button.
        return true;
    }
};

} // namespace

void PressWithEnter(QAbstractButton& button) {
    button.installEventFilter(new EnterFilter(&button));
}
