// One tile of the board view, drawn large enough to be read from a step away: the position and
// its label, the state (a coloured band, a marker and a word), the board now there, the last
// result with its time and serial number, and the position's counts. A tile that raises an
// alarm gets a thick red frame. Screen readers read the same as one description.
#pragma once

#include "pages/board_tile.h"

#include <QWidget>

class BoardTileWidget : public QWidget {
    Q_OBJECT

public:
    explicit BoardTileWidget(QWidget* parent = nullptr);

    void SetTile(const BoardTile& tile);
    const BoardTile& Tile() const { return tile_; }
    const BoardTileLook& Look() const { return look_; }
    // The lines as drawn, top to bottom.
    QStringList Lines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont TitleFont() const;
    QFont StateFont() const;

    BoardTile tile_;
    BoardTileLook look_;
};
