// A widget that changes without pause (a status box on a busy line) shows every change at once
// and is painted about once per interval: neither once per change nor never.
#include "pages/status_box_text.h"
#include "ui/paint_throttle.h"
#include "ui/status_box.h"
#include "window_bench.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTest>
#include <QThread>

namespace {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
    int paints = 0;
};

} // namespace

TEST(PaintThrottle, BoxFedEveryMillisecondIsPaintedEveryIntervalAndHoldsEveryLine) {
    uitest::EnsureApplication();
    StatusBox box;
    box.resize(400, 200);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::qWait(2 * PaintThrottle::kIntervalMs);
    PaintCounter counter(box.viewport());

    StatusBoxText text;
    int lines = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20 * PaintThrottle::kIntervalMs) {
        const QString line = QStringLiteral("line %1").arg(++lines);
        box.ShowAppended(text, text.Append(line), line);
        ASSERT_TRUE(box.toPlainText().endsWith(line + u'\n')); // current at once
        QCoreApplication::processEvents();
        QThread::usleep(1000);
    }
    EXPECT_TRUE(box.AtEnd());
    EXPECT_GE(counter.paints, 5) << "lines: " << lines;
    EXPECT_LT(counter.paints, lines / 3) << "lines: " << lines;
}
