#include "platform/FileOpenDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "platform/FileOpenDialogIcons.h"
#include "platform/MemoryTrim.h"
#include "platform/media/AudioLibrary.h"

namespace platform {

namespace {

// Return on a name while the name completion list is open ends the dialog with the list
// still open. The list holds the pointer grab until the dialog is destroyed, and the window
// system only hears of its end when the program is back in its event loop: a click on
// another window until then is lost. So the dialog hides the popups opened while it ran
// (every popup then is its own, as it is modal) before it hides itself.
class OpenDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void showEvent(QShowEvent* event) override {
        popupBefore_ = QApplication::activePopupWidget();
        QFileDialog::showEvent(event);
    }

    void done(int result) override {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            if (popup == popupBefore_)
                break;
            popup->hide();
        }
        QFileDialog::done(result);
    }

private:
    const QWidget* popupBefore_ = nullptr;
};

}  // namespace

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
    FileOpenDialogIcons icons;  // outlives the dialog, which uses it to the end
    OpenDialog dialog(owner_, DialogTitle);
    dialog.setIconProvider(&icons);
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
