/*
 * Draws, sizes and edits the rows of the topology tree for the sheet. LookOf turns an item's
 * record and the model's execution mode into a TreeItemLook and counts the library queries made
 * along the way. paint lays out the state symbol, the label with its marker and the state word
 * from that look, while sizeHint measures without asking the library at all. Label edits pass
 * through the sheet at both ends: it may refuse to open an editor, and it, not the model, receives
 * the finished text.
 */
#include "ui/velmora_tree_delegate.h"

#include "app/sheet.h"
#include "app/topology_tree_model.h"
#include "hub/device_data.h"
#include "pages/state_words.h"
#include "pages/tree_colors.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>

namespace {

// Padding inside the label box on each side; paint and sizeHint both add it twice, so their widths
// agree.
constexpr int kTextMargin = 3;
// Three spaces between the label box and the state word, reserved in sizeHint the same way.
constexpr const char* kWordSeparator = "   ";

// Counts the library queries of a record's facts.
class CountingFacts : public ITreeItemFacts {
public:
    // Borrows both the inner facts and the counter; it lives only for the one DecideTreeItemLook
    // call inside LookOf.
    CountingFacts(ITreeItemFacts& inner, std::uint64_t& count) : inner_(inner), count_(count) {}
    int DeviceType() override {
        ++count_;
        return inner_.DeviceType();
    }
    // TopologyState passes straight through without raising the count, unlike the other three
    // facts.
    int TopologyState() override { return inner_.TopologyState(); }
    int HubStatus() override {
        ++count_;
        return inner_.HubStatus();
    }
    bool SafeToRemove() override {
        ++count_;
        return inner_.SafeToRemove();
    }

private:
    ITreeItemFacts& inner_;
    std::uint64_t& count_;
};

QColor ToColor(const Rgb& rgb) {
    return QColor(rgb.r, rgb.g, rgb.b);
}

// The model hands the record out as a void pointer under kRecordRole; an index without one gives
// null.
CDeviceData* RecordOf(const QModelIndex& index) {
    return static_cast<CDeviceData*>(index.data(TopologyTreeModel::kRecordRole).value<void*>());
}

} // namespace

CVelmoraTreeDelegate::CVelmoraTreeDelegate(CSheet& sheet, QObject* parent)
    : QStyledItemDelegate(parent), sheet_(sheet) {}

TreeItemLook CVelmoraTreeDelegate::LookOf(const QModelIndex& index) const {
    const int mode = sheet_.GetTreeCtrl().ExecutionMode();
    CDeviceData* record = RecordOf(index);
    if (record == nullptr) {
        return DecideTreeItemLook(nullptr, mode);
    }
    RecordFacts facts(*record);
    CountingFacts counted(facts, queries_);
    return DecideTreeItemLook(&counted, mode);
}

void CVelmoraTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const bool execution =
        sheet_.GetTreeCtrl().ExecutionMode() == TopologyTreeModel::kExecutionDrawing;
    const TreeItemLook look = LookOf(index);
    const QString text = index.data(Qt::DisplayRole).toString() + look.marker;
    const QFontMetrics metrics(option.font);
    // A hub's state symbol stands before the label (in the item's box), its word after the
    // label and marker: the colour is never the only sign of the state.
    const int markerWidth =
        look.stateMarker.isEmpty() ? 0 : metrics.horizontalAdvance(look.stateMarker + u' ');
    // Example: a symbol plus space 10 px wide and a label with marker 50 px wide give 10 + 50 + 6
    // = 66 px. The label box starts at the row's left edge and is only that wide, not the whole
    // row.
    const int width = markerWidth + metrics.horizontalAdvance(text) + 2 * kTextMargin;
    const QRect label(option.rect.left(), option.rect.top(), width, option.rect.height());

    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool focused = view != nullptr && view->currentIndex() == index;

    painter->save();
    if (focused) {
        // The selected item: a white box with a black frame; in execution drawing with a
        // sunken right and bottom edge inside the frame.
        QRect box = label.adjusted(0, 0, -1, -1);
        if (execution) {
            box.adjust(-1, 0, 0, 0);
        }
        painter->setPen(QColor(0, 0, 0));
        painter->setBrush(QColor(255, 255, 255));
        painter->drawRect(box);
        if (execution) {
            painter->setPen(option.palette.color(QPalette::Dark));
            painter->drawLine(box.right() - 1, box.top() + 1, box.right() - 1, box.bottom() - 1);
            painter->drawLine(box.left() + 1, box.bottom() - 1, box.right() - 1, box.bottom() - 1);
        }
    }
    painter->setPen(ToColor(look.color));
    painter->setFont(option.font);
    constexpr auto kFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    // The label with its marker starts after the margin and the symbol's width; the symbol is
    // drawn into that reserved slot.
    painter->drawText(label.adjusted(kTextMargin + markerWidth, 0, -kTextMargin, 0), kFlags, text);
    if (!look.stateMarker.isEmpty()) {
        painter->drawText(
            QRect(label.left() + kTextMargin, label.top(), markerWidth, label.height()), kFlags,
            look.stateMarker);
    }
    if (!look.stateWord.isEmpty()) {
        const QString word = QString::fromLatin1(kWordSeparator) + look.stateWord;
        // The word starts just past the label box, so it stays outside the white frame of the
        // selected item.
        painter->drawText(QRect(label.right() + 1, option.rect.top(),
                                metrics.horizontalAdvance(word) + kTextMargin,
                                option.rect.height()),
                          kFlags, word);
    }
    painter->restore();
}

QSize CVelmoraTreeDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // No library query here: the widest marker and state word of the mode are reserved.
    QString text = index.data(Qt::DisplayRole).toString();
    const bool execution =
        sheet_.GetTreeCtrl().ExecutionMode() == TopologyTreeModel::kExecutionDrawing;
    if (execution) {
        text += QString::fromLatin1(treecolors::kMarkerNotRemovable);
    }
    text += QString::fromLatin1(kWordSeparator) +
            QString::fromLatin1(execution ? statewords::kDetectError.word
                                          : statewords::kNoOperation.word);
    const QFontMetrics metrics(option.font);
    // The failed symbol's width is reserved for every row; the extra 2 px of width and 4 px of
    // height go beyond what paint's label box takes.
    const int marker = metrics.horizontalAdvance(statewords::kFailed.Marker() + u' ');
    return QSize(marker + metrics.horizontalAdvance(text) + 2 * kTextMargin + 2,
                 metrics.height() + 4);
}

QWidget* CVelmoraTreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    if (!sheet_.OnTvnBeginlabeleditConfigTree()) {
        return nullptr; // no label editing in execution drawing
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void CVelmoraTreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // The editor opens with the stored edit text fully selected, so typing replaces it.
        edit->setText(index.data(Qt::EditRole).toString());
        edit->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void CVelmoraTreeDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                        const QModelIndex& index) const {
    // The sheet decides what the edit changes (an empty text changes nothing).
    auto* edit = qobject_cast<QLineEdit*>(editor);
    // The model argument is unused: the item found by the index and the typed text go to the
    // sheet. An editor that is not a line edit, or an unknown item, drops the edit.
    TreeItem* item = sheet_.GetTreeCtrl().ItemAt(index);
    if (edit == nullptr || item == nullptr) {
        return;
    }
    sheet_.OnTvnEndlabeleditConfigTree(item, edit->text(), false);
}
