#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace platform {

class OpenDialog;
class PortalFileChooser;

// The file-open dialog with the settings the program gives it before each use: the desktop's
// own where an XDG desktop portal answers on the session bus, else the program's own. It opens
// modal to its owner's window and answers from the event loop; nothing waits for it.
class FileOpenDialog {
public:
    enum Flags { HideReadOnly = 4, FileMustExist = 4096 };

    explicit FileOpenDialog(QWidget* owner);
    ~FileOpenDialog();

    // Pairs of description and pattern separated by "|", e.g. "Text (*.txt)|*.txt|".
    QString Filter;
    QString DialogTitle;
    int Flags = 0;
    // A folder, or a file whose folder is shown with the file selected.
    QString InitDir;
    // The file chosen, in the lossless form of pathFromNative: a name that is not UTF-8
    // keeps its bytes.
    QString FileName;

    // Shows the dialog and returns at once. `answered` runs from the event loop once the
    // dialog is gone: with true after a choice (then in FileName), false after a cancel. While
    // the dialog is open another call only raises it, and its `answered` never runs.
    void ShowOpen(std::function<void(bool chosen)> answered);
    bool isOpen() const { return dialog_ != nullptr || portal_ != nullptr; }

private:
    void showOwnDialog();
    void finish(bool chosen);

    QWidget* owner_;
    std::unique_ptr<PortalFileChooser> portal_;
    std::unique_ptr<OpenDialog> dialog_;
    std::function<void(bool)> answered_;
    QObject context_;  // the queued answer goes with this object
};

// Whether the desktop's dialog is open for the program: no window of the program's own shows
// it, and the program is as busy as with its own dialog.
bool desktopFileDialogOpen();

}  // namespace platform
