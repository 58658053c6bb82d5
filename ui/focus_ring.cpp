/*
 * Draws a highlight-coloured frame around the focused widget of one window. Follow runs on every
 * application focus change, and it only adopts a widget of this window that has a parent and is
 * neither the ring nor a menu bar. Place reparents the ring to the target's parent, sizes it
 * around the target and raises it. The filter places the ring again whenever the target moves,
 * resizes, shows, hides or changes parent.
 */
#include "ui/focus_ring.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QPainter>

namespace {

constexpr int kRingWidth = 2;

} // namespace

FocusRing::FocusRing(QWidget& window) : QWidget(&window), window_(window) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { Follow(now); });
}

void FocusRing::Follow(QWidget* focused) {
    if (target_ != nullptr) {
        target_->removeEventFilter(this);
    }
    target_ = nullptr;
    const bool ours = focused != nullptr && focused != this && focused->window() == &window_ &&
                      qobject_cast<QMenuBar*>(focused) == nullptr &&
                      focused->parentWidget() != nullptr;
    if (!ours) {
        hide();
        return;
    }
    target_ = focused;
    target_->installEventFilter(this);
    Place();
}

void FocusRing::Place() {
    if (target_ == nullptr || !target_->isVisible()) {
        hide();
        return;
    }
    QWidget* parent = target_->parentWidget();
    if (parentWidget() != parent) {
        setParent(parent);
    }
    // The ring reaches kRingWidth + 1 pixels beyond each side, so a 100x20 control gets a 106x26
    // ring.
    setGeometry(target_->geometry().adjusted(-kRingWidth - 1, -kRingWidth - 1, kRingWidth + 1,
                                             kRingWidth + 1));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            Place();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), kRingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The stroke is centred on its path, so insetting by half the pen width keeps the whole stroke
    // inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(kRingWidth / 2.0, kRingWidth / 2.0, -kRingWidth / 2.0,
                                             -kRingWidth / 2.0));
}
