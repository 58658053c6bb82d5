/*
 * Keeps one BoardTileWidget for each tile of the model on a canvas inside the scroll area, and
 * places them in a grid that fills the viewport's width. A full Changed from the model runs Show,
 * which grows or shrinks the widget list to the model's count, gives each widget its tile and lays
 * them out again. TileChanged updates a single widget after telling the paint throttle. A resize
 * only lays the tiles out again. With no tiles, a wrapping label stands where the grid would be.
 */
#include "ui/board_view.h"

#include "pages/accessible_names.h"
#include "pages/board_view_model.h"
#include "ui/board_tile_widget.h"
#include "ui/paint_throttle.h"

#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

constexpr int kSpacing = 6;
constexpr const char* kNoTiles = "No position of the topology has an operation.";

} // namespace

BoardView::BoardView(BoardViewModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName(QStringLiteral("boardView"));
    setAccessibleName(QString::fromLatin1(accessiblenames::kBoardView));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas is not resized by the scroll area: LayOutTiles sets its size, and that size
    // drives the vertical scrolling.
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus); // the tiles are read, not operated
    canvas_ = new QWidget;
    empty_ = new QLabel(QString::fromLatin1(kNoTiles), canvas_);
    empty_->setWordWrap(true);
    setWidget(canvas_);
    connect(&model_, &BoardViewModel::Changed, this, &BoardView::Show);
    paints_ = new PaintThrottle(viewport());
    connect(&model_, &BoardViewModel::TileChanged, this, [this](int index) {
        const auto i = static_cast<std::size_t>(index);
        // An index past either the widgets or the model's tiles is ignored, so a change that
        // arrives before the next Show cannot reach past either list.
        if (i < tiles_.size() && i < model_.Tiles().size()) {
            paints_->Changed();
            tiles_[i]->SetTile(model_.Tiles()[i]);
        }
    });
    Show();
}

BoardTileWidget* BoardView::TileAt(const QString& position) const {
    for (BoardTileWidget* tile : tiles_) {
        if (tile->Tile().position == position) {
            return tile;
        }
    }
    return nullptr;
}

QSize BoardView::TileSize() const {
    // The size comes from a temporary widget holding a default tile, not from any tile now shown,
    // so every tile gets the same cell.
    return BoardTileWidget().sizeHint();
}

QSize BoardView::sizeHint() const {
    const QSize tile = TileSize();
    return {tile.width() + 2 * kSpacing, tile.height() + 2 * kSpacing};
}

QSize BoardView::minimumSizeHint() const {
    return sizeHint();
}

void BoardView::Show() {
    const std::vector<BoardTile>& tiles = model_.Tiles();
    // Widgets are reused by index and surplus ones are deleted from the end, so widget i always
    // shows model tile i after Show.
    while (tiles_.size() > tiles.size()) {
        delete tiles_.back();
        tiles_.pop_back();
    }
    while (tiles_.size() < tiles.size()) {
        auto* tile = new BoardTileWidget(canvas_);
        tile->show();
        tiles_.push_back(tile);
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        tiles_[i]->SetTile(tiles[i]);
    }
    empty_->setVisible(tiles.empty());
    LayOutTiles();
}

void BoardView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    LayOutTiles();
}

void BoardView::LayOutTiles() {
    const int width = viewport()->width();
    const QSize tile = TileSize();
    // For example, a 500 px viewport with 150 px tiles gives (494)/(156) = 3 columns, each (494/3)
    // - 6 = 158 px wide: the tiles stretch to share the leftover width but never shrink below
    // their hint.
    const int columns = std::max(1, (width - kSpacing) / (tile.width() + kSpacing));
    const int tileWidth = std::max(tile.width(), (width - kSpacing) / columns - kSpacing);
    int height = kSpacing;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
        const int column = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        tiles_[i]->setGeometry(kSpacing + column * (tileWidth + kSpacing),
                               kSpacing + row * (tile.height() + kSpacing), tileWidth,
                               tile.height());
        // After the loop this is the bottom of the last row plus one spacing, which becomes the
        // canvas height.
        height = kSpacing + (row + 1) * (tile.height() + kSpacing);
    }
    if (tiles_.empty()) {
        empty_->setGeometry(kSpacing, kSpacing, std::max(0, width - 2 * kSpacing),
                            empty_->heightForWidth(std::max(1, width - 2 * kSpacing)));
        height = empty_->geometry().bottom() + kSpacing;
    }
    // The canvas is never narrower than one tile and its margins, even when the viewport is.
    canvas_->resize(std::max(width, tile.width() + 2 * kSpacing), height);
}
