#pragma once

#include <QString>
#include <functional>

class QObject;

namespace platform {

class Window;

// Message box styles of the program: the critical and the information icon, each with OK.
enum MessageBoxStyle { MbCritical = 16, MbQuestion = 32, MbExclamation = 48, MbInformation = 64 };

// Shows a box with an OK button, modal to its owner (to the application without one), and
// returns at once; `closed` runs from the event loop once the user has closed the box, unless
// `context` is gone by then. The text's CR LF and TAB layout is shown as line breaks and tab
// stops. Ctrl+C in the box puts its caption, text and button on the clipboard.
void messageBox(Window* owner, const QString& text, int style, const QString& caption,
                const QObject* context = nullptr, std::function<void()> closed = {});

// What Ctrl+C copies from a box.
QString messageBoxClipboardText(const QString& caption, const QString& text,
                                const QString& buttons);

}  // namespace platform
