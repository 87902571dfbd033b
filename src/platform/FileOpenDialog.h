#pragma once

#include <QString>
#include <QStringList>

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
    QString FileName;

    // Returns false when the user cancelled the dialog.
    bool ShowOpen();

private:
    bool runDialog();

    QWidget* owner_;
};

// The dialog's filter text ("Description|pattern;pattern|...") as Qt's name filters: each
// description followed by its patterns in parentheses, where "*.*" becomes "*".
QStringList qtNameFilters(const QString& filter);

}  // namespace platform
