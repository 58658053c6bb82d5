/*
 * Draws one board tile: a band in the state's colour, a frame that is thick and red on an alarm,
 * then six text lines. The lines are the title, the state's marker and word, the board, two result
 * lines and the counts. SetTile caches the tile, its look and the accessible texts, and asks for a
 * repaint. sizeHint and paintEvent work from that cache and the widget's font, with the title and
 * state in larger bold fonts.
 */
#include "ui/board_tile_widget.h"

#include <QPainter>

namespace {

constexpr int kBand = 10; // the state's colour band on the left
constexpr int kPadding = 8;
constexpr int kAlarmFrame = 4; // a tile with an alarm is framed thick in red
constexpr double kTitleScale = 1.3;
constexpr double kStateScale = 1.6;
constexpr int kTextColumns = 34; // characters of the normal font the tile is wide
const QColor kAlarmRed(200, 0, 0);
const QColor kAlarmBackground(255, 232, 232);

QFont Scaled(QFont font, double scale, bool bold) {
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    return font;
}

} // namespace

BoardTileWidget::BoardTileWidget(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BoardTileWidget::SetTile(const BoardTile& tile) {
    // An equal tile is skipped only after a first call set the object name. A first SetTile with a
    // tile equal to the default one still sets the names and texts.
    if (tile == tile_ && !objectName().isEmpty()) {
        return;
    }
    tile_ = tile;
    look_ = LookOfTile(tile);
    setObjectName(QStringLiteral("tile ") + tile.position);
    setAccessibleName(tile.position + QLatin1Char(' ') + tile.label + QStringLiteral(", ") +
                      look_.word);
    setAccessibleDescription(TileDescription(tile));
    setToolTip(TileDescription(tile));
    update();
}

QStringList BoardTileWidget::Lines() const {
    QString title = tile_.position;
    if (!tile_.label.isEmpty()) {
        title += QStringLiteral("   ") + tile_.label;
    }
    const QStringList result = ResultLines(tile_);
    // ResultLines must give at least two lines here. Its first two fill the result rows.
    return {title,
            look_.marker + QLatin1Char(' ') + look_.word,
            BoardLine(tile_),
            result[0],
            result[1],
            CountsLine(tile_)};
}

QFont BoardTileWidget::TitleFont() const {
    return Scaled(font(), kTitleScale, true);
}

QFont BoardTileWidget::StateFont() const {
    return Scaled(font(), kStateScale, true);
}

QSize BoardTileWidget::sizeHint() const {
    const QFontMetrics normal(font());
    // The height covers the title, the state line, four normal lines, padding above and below, and
    // the frame at both edges. With heights 20, 24 and 16 that is 20 + 24 + 64 + 16 + 8 = 132
    // pixels.
    const int height = QFontMetrics(TitleFont()).height() + QFontMetrics(StateFont()).height() +
                       4 * normal.height() + 2 * kPadding + 2 * kAlarmFrame;
    // The width is the band, padding on both sides, and 34 average characters. With 7-pixel
    // characters that is 10 + 16 + 238 = 264.
    return {kBand + 2 * kPadding + kTextColumns * normal.averageCharWidth(), height};
}

void BoardTileWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor state(look_.color.r, look_.color.g, look_.color.b);
    // One pixel smaller, so a one-pixel outline drawn on it stays inside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    painter.fillRect(rect(), look_.alarm ? kAlarmBackground : palette().color(QPalette::Base));
    painter.fillRect(QRect(0, 0, kBand, height()), state);
    if (look_.alarm) {
        painter.setPen(QPen(kAlarmRed, kAlarmFrame, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        // A pen is centred on its path, so the rectangle is inset by half the pen width (2 pixels)
        // to keep the whole 4-pixel frame inside.
        painter.drawRect(QRectF(frame).adjusted(kAlarmFrame / 2.0, kAlarmFrame / 2.0,
                                                -kAlarmFrame / 2.0, -kAlarmFrame / 2.0));
    } else {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(frame);
    }

    const QStringList lines = Lines();
    const QColor text = palette().color(QPalette::Text);
    // The text starts below the padding and the half of the alarm frame that reaches inward.
    int y = kPadding + kAlarmFrame / 2;
    const int left = kBand + kPadding;
    const int width = this->width() - left - kPadding;
    auto draw = [&](const QFont& font, const QString& line, const QColor& color) {
        painter.setFont(font);
        painter.setPen(color);
        const QFontMetrics metrics(font);
        // Elided to the available width, so a long line ends in an ellipsis instead of running
        // past the tile.
        painter.drawText(QRect(left, y, width, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(line, Qt::ElideRight, width));
        y += metrics.height();
    };
    draw(TitleFont(), lines[0], text);
    // The marker in the state's colour, the word in the text colour (readable on any state).
    const QFont stateFont = StateFont();
    const QFontMetrics stateMetrics(stateFont);
    painter.setFont(stateFont);
    painter.setPen(state);
    painter.drawText(QRect(left, y, width, stateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     look_.marker);
    // The word starts after the marker and one space, measured in the state font.
    const int markerWidth = stateMetrics.horizontalAdvance(look_.marker + QLatin1Char(' '));
    // On an alarm the word turns red like the frame.
    painter.setPen(look_.alarm ? kAlarmRed : text);
    painter.drawText(QRect(left + markerWidth, y, width - markerWidth, stateMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     stateMetrics.elidedText(look_.word, Qt::ElideRight, width - markerWidth));
    y += stateMetrics.height();
    // Lines from the third on (board, results, counts) are drawn in the widget's normal font.
    for (int i = 2; i < lines.size(); ++i) {
        draw(font(), lines[i], text);
    }
}
