/*
 * Builds a page of Qt widgets from a DialogTemplate whose positions are in dialog units, converted
 * to pixels through the font's metrics. For each placed control it keeps the widget, its template
 * and its natural rectangle. When the page is larger than its natural size, LayOut moves and
 * stretches the widgets through Stretched. Stretched shares the extra room between the tree frame
 * (control 1000), the status box and the column right of the tree. LayOut then refits the legend
 * layer and emits the tree frame's new geometry. ShowControls copies a PageControls snapshot onto
 * the widgets with their signals blocked. The legend layer sits between the other controls and the
 * legend boxes in stacking order.
 */
#include "ui/dialog_page.h"

#include "pages/accessible_names.h"
#include "pages/edit_input_rules.h"
#include "ui/enter_key.h"
#include "ui/status_box.h"
#include "ui/tool_icon.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QValidator>

namespace {

// Controls of the column beside the tree at least this wide (dialog units) widen with it.
constexpr int kWideColumnControl = 150;

// Applies an edit's input rules while the operator types.
class EditRulesValidator : public QValidator {
public:
    EditRulesValidator(unsigned flags, QObject* parent) : QValidator(parent), flags_(flags) {}

    // If the rules drop any character the input is refused; if they only change characters, the
    // changed text replaces the input and is accepted. The length is unchanged, so pos stays
    // valid.
    State validate(QString& input, int& pos) const override {
        const QString filtered = ApplyEditInputRules(flags_, 0, input);
        if (filtered.size() != input.size()) {
            return Invalid; // a character the edit does not take
        }
        input = filtered;
        (void)pos;
        return Acceptable;
    }

private:
    unsigned flags_;
};

} // namespace

// Fills the legend boxes. It lies above the page's frames (a group box may tint its inside)
// and below the boxes' own black frames, and lets every mouse click through.
class DialogPage::LegendLayer : public QWidget {
public:
    explicit LegendLayer(DialogPage& page) : QWidget(&page), page_(page) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        FitToBoxes();
    }

    void FitToBoxes() {
        // The layer covers the union of the legend controls' rectangles. Ids that are not on the
        // page are skipped, and an empty legend gives an empty rectangle.
        QRect area;
        for (const treecolors::LegendBox& box : page_.legend_) {
            if (const QWidget* control = page_.Control(box.controlId)) {
                area = area.united(control->geometry());
            }
        }
        // Geometry is set only when it differs, since LayOut calls this on every resize.
        if (geometry() != area) {
            setGeometry(area);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        for (const treecolors::LegendBox& box : page_.legend_) {
            const QWidget* control = page_.Control(box.controlId);
            if (control != nullptr) {
                // The controls' geometry is in page coordinates and the layer is a child of the
                // page, so each box is shifted by the layer's own position.
                painter.fillRect(control->geometry().translated(-pos()),
                                 QColor(box.color.r, box.color.g, box.color.b));
            }
        }
    }

private:
    DialogPage& page_;
};

DialogPage::DialogPage(const DialogTemplate& dialog, std::span<const treecolors::LegendBox> legend,
                       int statusBoxId, QWidget* parent)
    : QWidget(parent), dialog_(dialog), legend_(legend), statusBoxId_(statusBoxId) {
    const QFontMetrics metrics(font());
    // The base units must be known before any ToPixels call below. The horizontal one comes from
    // the width of a fixed alphabet, the vertical one from the font height.
    baseX_ = DialogBaseUnitX(metrics.horizontalAdvance(QString::fromLatin1(kDialogUnitAlphabet)));
    baseY_ = metrics.height();
    // A temporary combo box measures the closed height of a drop-down list, which ToPixels uses
    // for every drop-down.
    listHeight_ = QComboBox(this).sizeHint().height();
    setWindowTitle(QString::fromLatin1(dialog.caption));
    for (const ControlTemplate& control : dialog.controls) {
        QWidget* widget = CreateControl(control);
        if (widget == nullptr) {
            // A kind CreateControl does not know gives no widget and is left out of placed_, so it
            // is never laid out.
            continue;
        }
        QRect rect = ToPixels(control);
        if (control.kind == ControlKind::Label || control.kind == ControlKind::CheckBox ||
            control.kind == ControlKind::RadioButton) {
            // Only text-bearing controls are fitted. FitText may widen the rectangle and narrow
            // the font.
            FitText(control, *widget, rect);
        }
        widget->setGeometry(rect);
        widget->setEnabled(!control.Has(kDisabled));
        widget->setHidden(control.Has(kHidden));
        if (control.id != kNoControlId) {
            // The object name is the numeric id, for example "1000" for the tree frame. Controls
            // without an id are still placed and laid out, but Control cannot find them.
            widget->setObjectName(QString::number(control.id));
            controls_[control.id] = widget;
        }
        const QString name = accessiblenames::NameOf(dialog, control);
        // Labels get no accessible name here, since their own text is what a screen reader reads.
        if (!name.isEmpty() && control.kind != ControlKind::Label) {
            widget->setAccessibleName(name);
        }
        placed_.push_back({widget, &control, rect});
    }
    // The minimum size is the template's natural size, so the page never shrinks below it.
    setMinimumSize(sizeHint());
    CreateLegendLayer();
}

void DialogPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

void DialogPage::LayOut() {
    const QSize natural = sizeHint();
    const int dx = std::max(0, width() - natural.width());
    const int dy = std::max(0, height() - natural.height());
    for (const PlacedControl& placed : placed_) {
        if (placed.widget->parentWidget() != this) {
            continue; // shown elsewhere for now (a strip that keeps it in view)
        }
        const QRect rect = Stretched(placed, dx, dy);
        if (placed.widget->geometry() != rect) {
            placed.widget->setGeometry(rect);
        }
    }
    legendLayer_->FitToBoxes();
    Q_EMIT TreeFrameChanged(TreeFrame());
}

// For example, with the status box below the tree and 90 x 60 px extra, the tree frame grows by 90
// x 40. The box moves down 40 and grows by 90 x 20, and controls under the frame move down 40.
// With the box beside the tree instead, the tree and the column each gain 45 px of width. The
// frame grows by 45 x 60, the box moves right 45 and grows by 45 x 60, and column controls below
// the box move down 60.
QRect DialogPage::Stretched(const PlacedControl& placed, int dx, int dy) const {
    const ControlTemplate* frame = dialog_.Find(1000);
    const ControlTemplate* box = dialog_.Find(statusBoxId_);
    QRect r = placed.natural;
    // Without a tree frame or a status box in the template, or with no extra room, every control
    // keeps its natural rectangle.
    if (frame == nullptr || box == nullptr || (dx == 0 && dy == 0)) {
        return r;
    }
    const ControlTemplate& c = *placed.control;
    const int frameRight = frame->x + frame->width;
    const int frameBottom = frame->y + frame->height;
    // All comparisons here use template dialog units, not pixels.
    const bool boxBelowTree = box->y >= frameBottom;
    // A status box below the tree shares the height with it and widens with it; one beside it
    // has its column's height, and the column shares the width with the tree.
    const int boxDy = boxBelowTree ? dy / 3 : dy;
    const int treeDy = boxBelowTree ? dy - boxDy : dy;
    const int columnDx = boxBelowTree ? 0 : dx / 2;
    const int treeDx = dx - columnDx;
    const bool rightColumn = c.x >= frameRight;
    // The column's wide controls (its boxes, groups and buttons) widen with it.
    const int widen = rightColumn && c.width >= kWideColumnControl ? columnDx : 0;

    if (&c == frame) {
        r.setSize(r.size() + QSize(treeDx, treeDy));
    } else if (&c == box) {
        if (rightColumn) {
            r.translate(treeDx, 0);
            r.setSize(r.size() + QSize(columnDx, dy));
        } else {
            r.translate(0, treeDy);
            r.setSize(r.size() + QSize(dx, boxDy));
        }
    } else if (rightColumn) {
        // Right-column controls under the box move down only when the box sits beside the tree,
        // since then the box takes all the extra height.
        r.translate(treeDx, !boxBelowTree && c.y >= box->y + box->height ? dy : 0);
        r.setWidth(r.width() + widen);
    } else if (c.y >= frameBottom) {
        r.translate(0, treeDy);
    }
    return r;
}

QWidget* DialogPage::CreateControl(const ControlTemplate& control) {
    const QString text = QString::fromLatin1(control.text);
    switch (control.kind) {
    case ControlKind::GroupBox:
        return new QGroupBox(text, this);
    case ControlKind::Label: {
        auto* label = new QLabel(text, this);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case ControlKind::Edit: {
        if (control.Has(kMultiLine)) {
            // A multi-line edit becomes a StatusBox. Each scroll bar is either always on or always
            // off as the template flags say, never automatic.
            auto* box = new StatusBox(this);
            box->setHorizontalScrollBarPolicy(
                control.Has(kHorizontalScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
            box->setVerticalScrollBarPolicy(control.Has(kVerticalScroll) ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAlwaysOff);
            if (control.Has(kNoBorder)) {
                box->setFrameShape(QFrame::NoFrame);
                box->viewport()->setAutoFillBackground(false);
            }
            return box;
        }
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(control.Has(kReadOnly));
        // A limit of zero or less leaves the edit's length unlimited.
        if (control.textLimit > 0) {
            edit->setMaxLength(control.textLimit);
        }
        // A validator is attached only for the upper-case or digits-only rules, and it is owned by
        // the edit.
        if (control.Has(kUpperCase) || control.Has(kDigitsOnly)) {
            edit->setValidator(new EditRulesValidator(control.flags, edit));
        }
        return edit;
    }
    case ControlKind::DropDownList: {
        auto* list = new QComboBox(this);
        list->setEditable(false);
        list->setMaxVisibleItems(10);
        return list;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(text, this);
    case ControlKind::RadioButton:
        return new QRadioButton(text, this);
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false); // Enter never commits the sheet ...
        PressWithEnter(*button);       // ... but presses the button that has the focus
        return button;
    }
    case ControlKind::ColorBox: {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Plain);
        frame->setLineWidth(1);
        QPalette palette = frame->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        frame->setPalette(palette);
        return frame;
    }
    case ControlKind::Icon: {
        auto* icon = new QLabel(this);
        const QRect r = ToPixels(control);
        // The icon is square, sized to the smaller side of its rectangle.
        icon->setPixmap(ToolIconPixmap(std::min(r.width(), r.height())));
        return icon;
    }
    }
    return nullptr;
}

// Returns the room in dialog units from the control's left edge to the nearest limit on its row.
// That limit is the dialog's right edge, 2 units inside an enclosing group box, or 3 units before
// a control that starts further right. Hidden controls and controls with no vertical overlap are
// ignored. For example, a control at x 10 inside a group spanning 5 to 105 with a neighbour at x
// 60 gets 57 - 10 = 47.
int DialogPage::RoomToTheRight(const ControlTemplate& control) const {
    int right = dialog_.width;
    for (const ControlTemplate& other : dialog_.controls) {
        if (&other == &control || other.Has(kHidden)) {
            continue;
        }
        const bool sameRow =
            other.y < control.y + control.height && control.y < other.y + other.height;
        if (!sameRow) {
            continue;
        }
        const bool encloses = other.kind == ControlKind::GroupBox && other.x <= control.x &&
                              control.x < other.x + other.width;
        if (encloses) {
            right = std::min(right, other.x + other.width - 2);
        } else if (other.x > control.x) {
            right = std::min(right, other.x - 3); // a little space before the neighbour
        }
    }
    return right - control.x;
}

void DialogPage::FitText(const ControlTemplate& control, QWidget& widget, QRect& rect) const {
    // The template's widths were made for a narrower font. A text may use the room up to its
    // neighbour on the right; where even that is too narrow it is set a little narrower
    // instead of being cut.
    const int needed = widget.sizeHint().width();
    if (needed <= rect.width()) {
        return;
    }
    // The room is measured in dialog units and converted to pixels. It is never less than the
    // template width.
    const int room = std::max(rect.width(), ToPixels(0, 0, RoomToTheRight(control), 0).width());
    rect.setWidth(std::min(needed, room));
    if (needed > room) {
        QFont narrower = widget.font();
        // For example, a 120 px text with 110 px of room gets 110 px and a stretch of 91%. The
        // stretch never goes below 75%.
        narrower.setStretch(std::max(75, room * 100 / needed));
        widget.setFont(narrower);
    }
}

void DialogPage::Relayout() {
    LayOut();
}

QWidget* DialogPage::GroupEnclosing(int id) const {
    // An unknown id gives nullptr.
    const ControlTemplate* control = dialog_.Find(id);
    if (control == nullptr) {
        return nullptr;
    }
    for (const PlacedControl& placed : placed_) {
        const ControlTemplate& group = *placed.control;
        // The first group in template order whose rectangle contains the control's, counting
        // edges, is returned. Groups hidden by the template are skipped.
        if (group.kind == ControlKind::GroupBox && !group.Has(kHidden) && group.x <= control->x &&
            control->x + control->width <= group.x + group.width && group.y <= control->y &&
            control->y + control->height <= group.y + group.height) {
            return placed.widget;
        }
    }
    return nullptr;
}

QWidget* DialogPage::Control(int id) const {
    const auto it = controls_.find(id);
    return it != controls_.end() ? it->second : nullptr;
}

QRect DialogPage::ToPixels(int x, int y, int width, int height) const {
    const PixelRect r = MapDialogRect(x, y, width, height, baseX_, baseY_);
    return QRect(r.x, r.y, r.width, r.height);
}

QRect DialogPage::ToPixels(const ControlTemplate& control) const {
    QRect r = ToPixels(control.x, control.y, control.width, control.height);
    if (control.kind == ControlKind::DropDownList) {
        // The template height includes the dropped list; the closed list is one line high.
        r.setHeight(std::min(r.height(), listHeight_));
    }
    return r;
}

QRect DialogPage::TreeFrame() const {
    const QWidget* frame = Control(1000);
    // Without a control 1000 this is an empty rectangle.
    return frame != nullptr ? frame->geometry() : QRect();
}

QSize DialogPage::sizeHint() const {
    // The natural size is the template's size in pixels, which LayOut treats as the size with no
    // extra room.
    return ToPixels(0, 0, dialog_.width, dialog_.height).size();
}

void DialogPage::ShowControls(const PageControls& controls) {
    for (const int id : controls.Ids()) {
        QWidget* widget = Control(id);
        // Ids the snapshot knows but the page has no widget for are skipped.
        if (widget == nullptr) {
            continue;
        }
        const ControlState& state = controls.At(id);
        // Blocking the widget's signals keeps the handlers wired to it from running on the page's
        // own updates. This is why the configuration page listens to toggled.
        const QSignalBlocker blocker(widget);
        // Enabled and hidden states are set only when they differ, to avoid needless repaints and
        // relayouts.
        if (widget->isEnabled() != state.enabled) {
            widget->setEnabled(state.enabled);
        }
        if (widget->isHidden() == state.visible) {
            widget->setHidden(!state.visible);
        }
        if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            group->setTitle(state.text);
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label showing a pixmap, such as the tool icon, keeps its image and ignores the
            // text.
            if (label->pixmap().isNull()) {
                label->setText(state.text);
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            if (edit->text() != state.text) {
                edit->setText(state.text);
                // A read-only edit shows its whole text in the tooltip, and a blank text gives no
                // tooltip.
                if (edit->isReadOnly()) {
                    edit->setCursorPosition(0); // a shown path starts at its beginning
                    edit->setToolTip(state.text.trimmed().isEmpty() ? QString() : state.text);
                }
            }
            if (state.textLimit > 0) {
                edit->setMaxLength(state.textLimit);
            }
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            QStringList shown;
            for (int i = 0; i < list->count(); ++i) {
                shown.push_back(list->itemText(i));
            }
            // The items are rebuilt only when they differ, but the current index is set every
            // time. An index of -1 leaves nothing selected.
            if (shown != state.items) {
                list->clear();
                list->addItems(state.items);
            }
            list->setCurrentIndex(state.currentIndex);
        } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // A selected radio button of a group cannot be cleared by itself.
            radio->setAutoExclusive(false);
            radio->setChecked(state.checked);
            radio->setAutoExclusive(true);
        } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
            // The signal is blocked, so this does not reach the toggled handlers.
            check->setChecked(state.checked);
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            button->setText(state.text);
        }
    }
}

void DialogPage::CreateLegendLayer() {
    legendLayer_ = new LegendLayer(*this);
    // The layer is raised above every control created so far, then each legend box is raised above
    // it, so the boxes' black frames stay visible. Mouse clicks pass through the layer to the
    // controls below.
    legendLayer_->raise();
    for (const treecolors::LegendBox& box : legend_) {
        if (QWidget* control = Control(box.controlId)) {
            control->raise();
        }
    }
}
