#include "platform/filedialog/FileOpenDialog.h"

#include <QTimer>

#include "platform/desktop/MemoryTrim.h"
#include "platform/filedialog/OpenDialog.h"
#include "platform/media/AudioLibrary.h"

namespace platform {

namespace {

constexpr int kReleaseAfterChoiceMs = 1000;

}  // namespace

bool FileOpenDialog::ShowOpen() {
    const bool chosen = runDialog();
    // A chosen file plays next. The audio library is loaded for it here rather than when the
    // device opens, so that what loading it brought in goes back with the dialog's pages.
    if (chosen)
        loadAudioLibrary();
    // The dialog's list, its thread and its views are gone; what they brought in need not stay.
    // After a choice that waits until the file plays: the file is opened next, and giving the
    // pages back first would make it wait for the libraries' pages that it needs again (read
    // from the disk when the cache has dropped them).
    if (chosen)
        QTimer::singleShot(kReleaseAfterChoiceMs, [] { releaseIdlePages(); });
    else
        releaseIdlePages();
    return chosen;
}

bool FileOpenDialog::runDialog() {
    OpenDialog dialog(owner_, DialogTitle, Filter, (Flags & FileMustExist) != 0);
    dialog.start(InitDir);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    FileName = dialog.chosenPath();
    return true;
}

}  // namespace platform
