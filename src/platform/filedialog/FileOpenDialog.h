#pragma once

#include <QString>

class QWidget;

namespace platform {

// The modal file-open dialog with the settings the program gives it before each use.
class FileOpenDialog {
public:
    enum Flags { HideReadOnly = 4, FileMustExist = 4096 };

    explicit FileOpenDialog(QWidget* owner) : owner_(owner) {}

    // Pairs of description and pattern separated by "|", e.g. "Text (*.txt)|*.txt|".
    QString Filter;
    QString DialogTitle;
    int Flags = 0;
    // A folder, or a file whose folder is shown with the file selected.
    QString InitDir;
    // The file chosen, in the lossless form of pathFromNative: a name that is not UTF-8
    // keeps its bytes.
    QString FileName;

    // Returns false when the user cancelled the dialog.
    bool ShowOpen();

private:
    bool runDialog();

    QWidget* owner_;
};

}  // namespace platform
