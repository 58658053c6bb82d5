#include "ui/status_box.h"

#include "pages/status_box_text.h"
#include "ui/paint_throttle.h"

#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>

namespace {

// Lines are kept with CR LF; the box shows each as one line.
QString DisplayText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.remove(u'\r');
    return shown;
}

} // namespace

StatusBox::StatusBox(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTextInteractionFlags(Qt::TextSelectableByMouse); // no caret in a box nobody types in
    paints_ = new PaintThrottle(viewport());
}

void StatusBox::ShowAppended(const StatusBoxText& text, qsizetype removed, const QString& line) {
    paints_->Changed();
    const bool following = AtEnd();
    QScrollBar* bar = verticalScrollBar();
    const int firstShown = bar->value();
    const int linesBefore = document()->blockCount();
    if (removed > 0) {
        setPlainText(DisplayText(text.Text()));
    } else {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(DisplayText(line) + QLatin1Char('\n'));
    }
    if (following) {
        ScrollToNewest();
        return;
    }
    // The lines cut from the front were above the ones being read.
    const int linesCut = removed > 0 ? std::max(0, linesBefore + 1 - document()->blockCount()) : 0;
    bar->setValue(std::max(0, firstShown - linesCut));
}

void StatusBox::ShowText(const StatusBoxText& text) {
    setPlainText(DisplayText(text.Text()));
    ScrollToNewest();
}

bool StatusBox::AtEnd() const {
    const QScrollBar* bar = verticalScrollBar();
    return bar->value() >= bar->maximum();
}

void StatusBox::ScrollToNewest() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}
