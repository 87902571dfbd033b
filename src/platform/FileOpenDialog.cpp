#include "platform/FileOpenDialog.h"

#include "platform/MemoryTrim.h"
#include "platform/filedialog/OpenDialog.h"
#include "platform/media/AudioLibrary.h"

namespace platform {

bool FileOpenDialog::ShowOpen() {
    const bool chosen = runDialog();
    // A chosen file plays next. The audio library is loaded for it here rather than when the
    // device opens, so that what loading it brought in goes back with the dialog's pages.
    if (chosen)
        loadAudioLibrary();
    // The dialog's list, its thread and its views are gone; what they brought in need not stay.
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
