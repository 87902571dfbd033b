#pragma once

#include <QString>

namespace platform {

class Window;

// Message box styles of the program: the critical and the information icon, each with OK.
enum MessageBoxStyle { MbCritical = 16, MbQuestion = 32, MbExclamation = 48, MbInformation = 64 };

// Shows a modal box with an OK button and returns when the user closes it. The text's
// CR LF and TAB layout is shown as line breaks and tab stops. Ctrl+C in the box puts its
// caption, text and button on the clipboard.
void messageBox(Window* owner, const QString& text, int style, const QString& caption);

// What Ctrl+C copies from a box.
QString messageBoxClipboardText(const QString& caption, const QString& text,
                                const QString& buttons);

}  // namespace platform
