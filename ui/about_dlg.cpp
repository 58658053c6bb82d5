/*
 * Builds the About box from its dialog template. Each control is placed at the pixel rectangle
 * that its dialog units map to for the dialog's font. A wrapped label for the hub library is then
 * added at a fixed place. OnInitDialog fills the version label, found by the object name its
 * control id gave it, so it must run after construction.
 */
#include "ui/about_dlg.h"

#include "pages/dialog_template.h"
#include "pages/dialog_units.h"
#include "ui/tool_icon.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {
    const DialogTemplate& dialog = AboutTemplate();
    setWindowTitle(QString::fromLatin1(dialog.caption));
    const QFontMetrics metrics(font());
    // The horizontal base unit comes from the advance of kDialogUnitAlphabet in this font. The
    // vertical one is the font's line height.
    const int baseX =
        DialogBaseUnitX(metrics.horizontalAdvance(QString::fromLatin1(kDialogUnitAlphabet)));
    const int baseY = metrics.height();
    auto pixels = [&](int x, int y, int w, int h) {
        const PixelRect r = MapDialogRect(x, y, w, h, baseX, baseY);
        return QRect(r.x, r.y, r.width, r.height);
    };
    for (const ControlTemplate& control : dialog.controls) {
        const QRect rect = pixels(control.x, control.y, control.width, control.height);
        QWidget* widget = nullptr;
        switch (control.kind) {
        case ControlKind::Icon: {
            auto* icon = new QLabel(this);
            // The icon is square, its side the smaller of the control's width and height.
            icon->setPixmap(ToolIconPixmap(std::min(rect.width(), rect.height())));
            widget = icon;
            break;
        }
        case ControlKind::PushButton: {
            auto* ok = new QPushButton(QString::fromLatin1(control.text), this);
            // As the default button, it is the one that Enter presses.
            ok->setDefault(true);
            connect(ok, &QPushButton::clicked, this, &QDialog::accept);
            widget = ok;
            break;
        }
        default:
            widget = new QLabel(QString::fromLatin1(control.text), this);
            break;
        }
        widget->setGeometry(rect);
        if (control.id != kNoControlId) {
            // The id becomes the decimal object name, which is how OnInitDialog finds "1062".
            widget->setObjectName(QString::number(control.id));
        }
    }
    // The hub library in use: below the name, beside the OK button, wrapped.
    hubLibrary_ = new QLabel(this);
    hubLibrary_->setObjectName(QStringLiteral("hubLibrary"));
    hubLibrary_->setWordWrap(true);
    hubLibrary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Given in dialog units and mapped like the template's controls, so it scales with the font.
    hubLibrary_->setGeometry(pixels(40, 25, 180, 34));
    // The box keeps the template's size, converted to pixels, and cannot be resized.
    setFixedSize(pixels(0, 0, dialog.width, dialog.height).size());
    setWindowIcon(ToolIcon());
}

bool AboutDlg::OnInitDialog() {
    if (auto* version = findChild<QLabel*>(QStringLiteral("1062"))) {
        version->setText(QString::fromLatin1(kVersionText));
    }
    return true;
}

void AboutDlg::SetHubLibraryText(const QString& text) {
    hubLibrary_->setText(text);
}
