#include "platform/FileOpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace platform {

bool FileOpenDialog::ShowOpen() {
    QFileDialog dialog(owner_, DialogTitle);
    // Qt's own dialog everywhere: the same look and Czech texts on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((Flags & FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);

    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty())
            filters.append(parts[i]);
    }
    if (!filters.isEmpty())
        dialog.setNameFilters(filters);
    // File names match the patterns whatever their letter case (".MP3" too).
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);

    const QFileInfo start(InitDir);
    if (!InitDir.isEmpty() && start.isFile()) {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.fileName());
    } else if (!InitDir.isEmpty()) {
        dialog.setDirectory(InitDir);
    }

    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return false;
    FileName = chosen.front();
    return true;
}

}  // namespace platform
