// The execution page's board view: the tiles of the sheet's BoardViewModel in rows that fill
// the width it is given, scrolling when there are more than fit.
#pragma once

#include <QScrollArea>

#include <vector>

class BoardTileWidget;
class BoardViewModel;
class PaintThrottle;
class QLabel;

class BoardView : public QScrollArea {
    Q_OBJECT

public:
    explicit BoardView(BoardViewModel& model, QWidget* parent = nullptr);

    const std::vector<BoardTileWidget*>& Tiles() const { return tiles_; }
    BoardTileWidget* TileAt(const QString& position) const;
    // The size one tile takes (the room the view wants at least).
    QSize TileSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Show();
    void LayOutTiles();

    BoardViewModel& model_;
    QWidget* canvas_ = nullptr;
    QLabel* empty_ = nullptr;
    std::vector<BoardTileWidget*> tiles_;
    PaintThrottle* paints_ = nullptr; // the viewport's child
};
