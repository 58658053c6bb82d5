// A page's status box: a read-only multi-line box that shows a StatusBoxText. It follows new
// lines while the operator is at its end; scrolled back to read, it stays on the lines read
// (also when the oldest text is cut off) until the operator goes back to the end.
#pragma once

#include <QPlainTextEdit>

class PaintThrottle;
class StatusBoxText;

class StatusBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit StatusBox(QWidget* parent = nullptr);

    // `text` has just had `line` appended, after `removed` characters went from its front.
    void ShowAppended(const StatusBoxText& text, qsizetype removed, const QString& line);
    // The box shows `text` whole.
    void ShowText(const StatusBoxText& text);

    // Whether the newest line is in view (new lines then keep it in view).
    bool AtEnd() const;

private:
    void ScrollToNewest();

    PaintThrottle* paints_ = nullptr; // the viewport's child
};
