/*
 * Translates Qt's mouse buttons, modifiers and keys into the program's 16-bit codes and hands Qt
 * mouse events to the program's handlers. deliver() ties the pieces together: it picks the handler
 * by event type, then converts button, modifiers and position for the call. Input without a code
 * becomes 0.
 */
#include "platform/controls/QtTerms.h"

#include "platform/controls/Keys.h"

namespace platform::qt {

// Names the one button an event is about; buttonsCode() instead combines those that are held.
std::int16_t buttonCode(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return LeftButton;
        case Qt::RightButton:
            return RightButton;
        case Qt::MiddleButton:
            return MiddleButton;
        // deliver() still calls the handler for a button without a code, passing 0.
        default:
            return 0;
    }
}

std::int16_t buttonsCode(Qt::MouseButtons buttons) {
    std::int16_t code = 0;
    // Left and right held together give LeftButton | RightButton.
    if (buttons & Qt::LeftButton)
        code |= LeftButton;
    if (buttons & Qt::RightButton)
        code |= RightButton;
    if (buttons & Qt::MiddleButton)
        code |= MiddleButton;
    return code;
}

std::int16_t shiftCode(Qt::KeyboardModifiers modifiers) {
    std::int16_t code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        code |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        code |= AltMask;
    return code;
}

std::int16_t keyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return KeyReturn;
        case Qt::Key_Escape:
            return KeyEscape;
        case Qt::Key_Space:
            return KeySpace;
        case Qt::Key_Left:
            return KeyLeft;
        case Qt::Key_Up:
            return KeyUp;
        case Qt::Key_Right:
            return KeyRight;
        case Qt::Key_Down:
            return KeyDown;
        case Qt::Key_O:
            return KeyO;
        case Qt::Key_S:
            return KeyS;
        case Qt::Key_X:
            return KeyX;
        case Qt::Key_Menu:
            return KeyApps;
        case Qt::Key_F10:
            return KeyF10;
        default:
            return 0;
    }
}

bool deliver(const MouseHandlers& handlers, QMouseEvent* event) {
    const MouseHandler* handler = nullptr;
    std::int16_t button = 0;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it counts as MouseDown too;
        // otherwise that press would be lost.
        case QEvent::MouseButtonDblClick:
            handler = &handlers.MouseDown;
            button = buttonCode(event->button());
            break;
        case QEvent::MouseButtonRelease:
            handler = &handlers.MouseUp;
            button = buttonCode(event->button());
            break;
        case QEvent::MouseMove:
            handler = &handlers.MouseMove;
            // A move has no button of its own, so the held ones are passed, 0 when there are none.
            button = buttonsCode(event->buttons());
            break;
        default:
            return false;
    }
    if (!*handler)
        return false;
    const QPointF p = event->position();
    (*handler)(button, shiftCode(event->modifiers()), toTwips(p.x()), toTwips(p.y()));
    return true;
}

QFont interfaceFont(bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    // A size in pixels keeps the font independent of the screen's dpi setting.
    font.setPixelSize(11);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace platform::qt
