/*
 * Works out a control's spoken name from the page template alone: its own caption when it has one,
 * otherwise the nearest visible label with a non-empty caption, found by geometry. Spoken reduces
 * a caption to the form read aloud. ShownHeight, SameRow and SameColumn test overlap in dialog
 * units. ClosestLabel scans the dialog's controls and keeps the accepted label with the smallest
 * non-negative gap. NameOf chooses, for each control kind, which filter and which gap measure
 * ClosestLabel uses.
 */
#include "pages/accessible_names.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>

namespace accessiblenames {

namespace {

// How far above an edit its label may stand (dialog units).
constexpr int kLabelAboveReach = 16;

// A caption as read: without the mnemonic marker, blanks and the closing colon.
QString Spoken(const char* text) {
    QString spoken = QString::fromLatin1(text);
    // Removes each ampersand that is not followed by another one, so "&File" becomes "File" and a
    // doubled "&&" keeps one literal ampersand.
    spoken.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    spoken = spoken.trimmed();
    if (spoken.endsWith(u':')) {
        spoken.chop(1);
    }
    // Trimmed again so a blank before the colon goes too: "Prefix :" becomes "Prefix".
    return spoken.trimmed();
}

// A drop-down list's template height includes its dropped list; closed it is one line.
constexpr int kClosedListHeight = 14;

// A drop-down whose template height is 80 counts as 14 here, so labels beside its dropped list are
// not taken for labels on its row.
int ShownHeight(const ControlTemplate& c) {
    return c.kind == ControlKind::DropDownList ? std::min(c.height, kClosedListHeight) : c.height;
}

// Half-open overlap: a at y 10 with height 14 spans 10 to 24, so b at y 24 is not on its row (24 <
// 24 fails).
bool SameRow(const ControlTemplate& a, const ControlTemplate& b) {
    return a.y < b.y + ShownHeight(b) && b.y < a.y + ShownHeight(a);
}

// Same overlap test across x. Width needs no drop-down correction because the dropped list adds
// only height.
bool SameColumn(const ControlTemplate& a, const ControlTemplate& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width;
}

// The label closest to `control` among those `where` accepts, by the distance `gap` tells.
template <typename Where, typename Gap>
const ControlTemplate* ClosestLabel(const DialogTemplate& dialog, const ControlTemplate& control,
                                    Where where, Gap gap) {
    const ControlTemplate* best = nullptr;
    int bestGap = INT_MAX;
    for (const ControlTemplate& other : dialog.controls) {
        // Only visible labels with something to say are candidates, and never the control itself.
        if (other.kind != ControlKind::Label || &other == &control || other.Has(kHidden) ||
            Spoken(other.text).isEmpty() || !where(other)) {
            continue;
        }
        const int g = gap(other);
        // A negative gap means the label lies on the wrong side or overlaps, so it is rejected.
        // The strict < keeps the earliest label in template order when two gaps tie.
        if (g >= 0 && g < bestGap) {
            best = &other;
            bestGap = g;
        }
    }
    return best;
}

} // namespace

QString NameOf(const DialogTemplate& dialog, const ControlTemplate& control) {
    switch (control.kind) {
    case ControlKind::PushButton: {
        const QString text = Spoken(control.text);
        // A caption such as "..." names the button by its action. An empty caption is not counted
        // as dots and yields an empty name.
        const bool onlyDots = !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                                             [](QChar c) { return c == u'.'; });
        return onlyDots ? QString::fromLatin1(kBrowseButton) : text;
    }
    case ControlKind::CheckBox:
    case ControlKind::RadioButton:
    case ControlKind::GroupBox:
    case ControlKind::Label:
        return Spoken(control.text);
    case ControlKind::ColorBox: {
        // The legend stands to the box's right: a box at x 10 with width 8 and a label at x 22
        // give a gap of 4.
        const ControlTemplate* legend = ClosestLabel(
            dialog, control, [&](const ControlTemplate& l) { return SameRow(l, control); },
            [&](const ControlTemplate& l) { return l.x - (control.x + control.width); });
        return legend != nullptr ? QString::fromLatin1(kLegendBox).arg(Spoken(legend->text))
                                 : QString();
    }
    case ControlKind::Edit:
    case ControlKind::DropDownList: {
        const auto left = [&] {
            // The gap runs from the label's right edge to the control's left edge: a control at x
            // 60 and a label at x 5 with width 50 give 5.
            return ClosestLabel(
                dialog, control, [&](const ControlTemplate& l) { return SameRow(l, control); },
                [&](const ControlTemplate& l) { return control.x - (l.x + l.width); });
        };
        const auto above = [&] {
            return ClosestLabel(
                dialog, control,
                [&](const ControlTemplate& l) {
                    // The label must start above the control, and its bottom edge may be at most
                    // 16 units above the control's top: control y 40 and label y 20 with height 8
                    // give 12, which is accepted.
                    return SameColumn(l, control) && l.y < control.y &&
                           control.y - (l.y + l.height) <= kLabelAboveReach;
                },
                [&](const ControlTemplate& l) { return control.y - (l.y + l.height); });
        };
        // A status box has its title above it; a field its label in front of it.
        const ControlTemplate* label = control.Has(kMultiLine) ? above() : left();
        if (label == nullptr) {
            // When the preferred direction finds nothing, the other direction is tried before
            // giving up with an empty name.
            label = control.Has(kMultiLine) ? left() : above();
        }
        return label != nullptr ? Spoken(label->text) : QString();
    }
    // Icons get no name and fall through to the empty string.
    case ControlKind::Icon:
        break;
    }
    return QString();
}

} // namespace accessiblenames
