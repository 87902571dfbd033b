/*
 * Draws a small tick box with a caption and turns left clicks into changes of its value. Clicks
 * and program code both go through setValue(), which checks the range, stores the state and then
 * runs Click. The state, caption and colours are Shown fields, which report their own changes, so
 * the setters ask for no repaint.
 */
#include "platform/controls/CheckBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <array>

#include "platform/controls/QtTerms.h"

namespace platform {

CheckBox::CheckBox(ControlContainer container) : Control(container) {
    setFont(qt::interfaceFont(true));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CheckBox::setValue(std::int16_t value) {
    if (value < 0 || value > 2)
        return false;
    // Writing the value already held succeeds without Click, so a handler that sets the same value
    // again does not recurse.
    if (!value_.set(value))
        return true;
    if (Click)
        Click();
    return true;
}

void CheckBox::setCaption(const QString& caption) {
    caption_.set(caption);
}

void CheckBox::setForeColor(Colour colour) {
    foreColor_.set(colour);
}

void CheckBox::setBackColor(Colour colour) {
    backColor_.set(colour);
}

bool CheckBox::event(QEvent* e) {
    // The release toggles the box before the release handler sees the event.
    if (e->type() == QEvent::MouseButtonRelease && isEnabled()) {
        // Control::event() handles mouse events without passing them to QWidget::event(), so the
        // toggle depends on this call and happens once.
        mouseReleaseEvent(static_cast<QMouseEvent*>(e));
    }
    return Control::event(e);
}

void CheckBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        // A greyed box (2) becomes ticked, as a clear one does; a click never leads to 2.
        setValue(value_.get() == 1 ? 0 : 1);
    }
}

void CheckBox::paint(QPainter& painter) {
    // Qt clears nothing beforehand under WA_OpaquePaintEvent, so the whole area is filled here.
    painter.fillRect(rect(), qt::toQColor(backColor_));
    const QColor ink = qt::toQColor(foreColor_);
    const int box = 11;
    const QRect frame(0, (height() - box) / 2, box, box);
    painter.fillRect(frame.adjusted(1, 1, -1, -1), QColor(16, 40, 48));
    painter.setPen(ink);
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    if (value_.get() != 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(value_.get() == 2 ? ink.darker(160) : ink, 1.6);
        painter.setPen(pen);
        const QPointF a(frame.left() + 2.5, frame.top() + 5.5);
        const QPointF b(frame.left() + 4.5, frame.top() + 8.0);
        const QPointF c(frame.left() + 8.5, frame.top() + 2.5);
        painter.drawPolyline(std::array{a, b, c}.data(), 3);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    painter.setPen(ink);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    // The baseline that centres the text: height 20, ascent 10 and descent 3 give 13, so the text
    // spans 3 to 16.
    painter.drawText(box + 4, (height() + metrics.ascent() - metrics.descent()) / 2,
                     caption_.get());
}

}  // namespace platform
