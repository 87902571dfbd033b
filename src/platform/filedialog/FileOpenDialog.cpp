#include "platform/filedialog/FileOpenDialog.h"

#include <QTimer>

#include "platform/desktop/MemoryTrim.h"
#include "platform/filedialog/OpenDialog.h"
#include "platform/media/AudioLibrary.h"

namespace platform {

namespace {

constexpr int kReleaseAfterChoiceMs = 1000;

}  // namespace

FileOpenDialog::FileOpenDialog(QWidget* owner) : owner_(owner) {}

FileOpenDialog::~FileOpenDialog() {
    if (dialog_)
        dialog_->disconnect(&context_);
}

void FileOpenDialog::ShowOpen(std::function<void(bool chosen)> answered) {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    answered_ = std::move(answered);
    dialog_ =
        std::make_unique<OpenDialog>(owner_, DialogTitle, Filter, (Flags & FileMustExist) != 0);
    dialog_->start(InitDir);
    QObject::connect(dialog_.get(), &QDialog::finished, &context_, [this](int result) {
        // The dialog goes once it has returned from telling that it finished.
        const bool chosen = result == QDialog::Accepted;
        QMetaObject::invokeMethod(
            &context_, [this, chosen] { finish(chosen); }, Qt::QueuedConnection);
    });
    dialog_->open();
}

void FileOpenDialog::finish(bool chosen) {
    if (chosen)
        FileName = dialog_->chosenPath();
    dialog_.reset();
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
    if (auto answered = std::exchange(answered_, {}))
        answered(chosen);
}

}  // namespace platform
