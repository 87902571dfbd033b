#include "platform/FileOpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include "platform/MemoryTrim.h"
#include "platform/media/AudioLibrary.h"

namespace platform {

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            continue;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            // "*.*" means every file, also a name without a dot.
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters;
}

bool FileOpenDialog::ShowOpen() {
    const bool chosen = runDialog();
    // A chosen file plays next. The audio library is loaded for it here rather than when the
    // device opens, so that what loading it brought in goes back with the dialog's pages.
    if (chosen)
        loadAudioLibrary();
    // The dialog's file model, icons and views are gone; what they brought in need not stay.
    releaseIdlePages();
    return chosen;
}

bool FileOpenDialog::runDialog() {
    QFileDialog dialog(owner_, DialogTitle);
    // Qt's own dialog everywhere: the same look and Czech texts on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode((Flags & FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);

    const QStringList filters = qtNameFilters(Filter);
    if (!filters.isEmpty()) {
        // The list shows each description as given; the patterns ride in a last pair of
        // parentheses, which this option keeps out of sight.
        dialog.setOption(QFileDialog::HideNameFilterDetails);
        dialog.setNameFilters(filters);
    }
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
