// A page built from its dialog template: every control at its template position (dialog
// units converted with the page font's metrics), named by its id, so that tests find it with
// findChild<QWidget*>(QStringLiteral("1054")). Controls without an id have no name. The page
// shows a PageControls state and fills its legend boxes when it paints.
//
// The template size is the page's minimum. Room beyond it goes to the tree's frame (1000) and
// the page's status box; every other control keeps its template place relative to the
// column it stands in (the column right of the tree moves right, the controls below the tree
// or below a status box move down), so the settings column looks as in the template. A status
// box beside the tree takes half of the extra width with its column's wide controls.
// Every control gets the name a screen reader reads (accessiblenames); Enter presses a focused
// push button.
#pragma once

#include "pages/control_state.h"
#include "pages/dialog_template.h"
#include "pages/dialog_units.h"
#include "pages/tree_colors.h"

#include <QRect>
#include <QWidget>

#include <map>
#include <span>
#include <vector>

class StatusBox;

class DialogPage : public QWidget {
    Q_OBJECT

public:
    // `statusBoxId`: the status box that takes extra room with the tree.
    DialogPage(const DialogTemplate& dialog, std::span<const treecolors::LegendBox> legend,
               int statusBoxId, QWidget* parent = nullptr);

    const DialogTemplate& Template() const { return dialog_; }
    // The widget of control `id`, or null.
    QWidget* Control(int id) const;
    template <typename T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }
    // A rectangle of the template in this page's pixels.
    QRect ToPixels(int x, int y, int width, int height) const;
    QRect ToPixels(const ControlTemplate& control) const;
    // Where the tree goes: the rectangle of the hidden frame 1000 as the page is laid out now.
    QRect TreeFrame() const;
    // The template size, which is also the page's minimum.
    QSize sizeHint() const override;
    // Puts every control that is on the page at its place again (after some came back from
    // being shown elsewhere).
    void Relayout();
    // The visible group box of the template around control `id`, or null.
    QWidget* GroupEnclosing(int id) const;

Q_SIGNALS:
    // The page was laid out again at another size; the tree goes to `frame`.
    void TreeFrameChanged(const QRect& frame);

protected:
    // Shows `controls` in the widgets.
    void ShowControls(const PageControls& controls);
    void resizeEvent(QResizeEvent* event) override;

private:
    class LegendLayer;
    // A control as built, at its place in the template size.
    struct PlacedControl {
        QWidget* widget;
        const ControlTemplate* control;
        QRect natural;
    };
    void CreateLegendLayer();
    void LayOut();
    // Where `placed` goes when the page is `dx` and `dy` pixels larger than its template.
    QRect Stretched(const PlacedControl& placed, int dx, int dy) const;
    QWidget* CreateControl(const ControlTemplate& control);
    // Dialog units from the control's left edge to its right neighbour (or its group's edge).
    int RoomToTheRight(const ControlTemplate& control) const;
    void FitText(const ControlTemplate& control, QWidget& widget, QRect& rect) const;

    const DialogTemplate& dialog_;
    std::span<const treecolors::LegendBox> legend_;
    int baseX_ = 0;
    int baseY_ = 0;
    int listHeight_ = 0; // a closed drop-down list
    int statusBoxId_;
    std::map<int, QWidget*> controls_;
    std::vector<PlacedControl> placed_;
    LegendLayer* legendLayer_ = nullptr;
};
