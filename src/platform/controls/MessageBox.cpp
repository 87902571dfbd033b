#include "platform/controls/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/controls/WidgetAccess.h"

namespace platform {

namespace {

QMessageBox::Icon iconFor(int style) {
    switch (style & 0x70) {
        case MbCritical:
            return QMessageBox::Critical;
        case MbQuestion:
            return QMessageBox::Question;
        case MbExclamation:
            return QMessageBox::Warning;
        case MbInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// Qt's box copies itself only on Windows; this gives every desktop the same Ctrl+C.
class CopyOnCtrlC : public QObject {
public:
    CopyOnCtrlC(QMessageBox* box, QString caption, QString text)
        : QObject(box), box_(box), caption_(std::move(caption)), text_(std::move(text)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        QString buttons;
        for (const QAbstractButton* button : box_->buttons()) {
            buttons += button->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
        }
        QApplication::clipboard()->setText(messageBoxClipboardText(caption_, text_, buttons));
        return true;
    }

private:
    QMessageBox* box_;
    QString caption_;
    QString text_;
};

}  // namespace

QString messageBoxClipboardText(const QString& caption, const QString& text,
                                const QString& buttons) {
    const QString separator = QStringLiteral("---------------------------\n");
    return separator + caption + u'\n' + separator + text + u'\n' + separator + buttons + u'\n' +
           separator;
}

void messageBox(Window* owner, const QString& text, int style, const QString& caption,
                const QObject* context, std::function<void()> closed) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto* box = new QMessageBox(iconFor(style), caption, shown, QMessageBox::Ok,
                                owner ? qt::widget(*owner) : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    // Without text interaction the label lays its text out itself, with tab stops every
    // eight character widths as a system message box has them (a text document would put
    // them 80 pixels apart). Ctrl+C still copies the box.
    box->setTextInteractionFlags(Qt::NoTextInteraction);
    box->installEventFilter(new CopyOnCtrlC(box, caption, text));
    // Modal to its window only, and answered from the application's own event loop: the
    // box never runs a loop of its own, so nothing the program does waits inside it.
    box->setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (closed && context) {
        QObject::connect(box, &QDialog::finished, context,
                         [closed = std::move(closed)] { closed(); });
    }
    box->show();
}

}  // namespace platform
