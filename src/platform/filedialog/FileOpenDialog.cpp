#include "platform/filedialog/FileOpenDialog.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "platform/desktop/MemoryTrim.h"
#include "platform/filedialog/OpenDialog.h"
#include "platform/filedialog/PortalFileChooser.h"
#include "platform/filedialog/StartFolder.h"
#include "platform/media/AudioLibrary.h"

namespace platform {

namespace {

constexpr int kReleaseAfterChoiceMs = 1000;

int desktopDialogs = 0;

// The portal's name of the window a dialog belongs to: on X11 "x11:" and the window's id in
// hex; elsewhere none (a Wayland surface would have to be exported first).
QString portalParentOf(QWidget* owner) {
    if (!owner || QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    return QStringLiteral("x11:%1").arg(owner->window()->winId(), 0, 16);
}

}  // namespace

FileOpenDialog::FileOpenDialog(QWidget* owner) : owner_(owner) {}

FileOpenDialog::~FileOpenDialog() {
    if (dialog_)
        dialog_->disconnect(&context_);
    if (portal_)
        --desktopDialogs;
}

void FileOpenDialog::ShowOpen(std::function<void(bool chosen)> answered) {
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    if (portal_)
        return;  // the desktop's dialog is the desktop's to raise
    answered_ = std::move(answered);
    portal_ = std::make_unique<PortalFileChooser>();
    ++desktopDialogs;
    const PortalFileChooser::Request request{DialogTitle, Filter, dialogStart(InitDir).folder,
                                             portalParentOf(owner_)};
    portal_->open(request, [this](PortalFileChooser::Outcome outcome, const QString& path) {
        // The chooser goes once it has returned from answering.
        QMetaObject::invokeMethod(
            &context_,
            [this, outcome, path] {
                portal_.reset();
                --desktopDialogs;
                switch (outcome) {
                    case PortalFileChooser::Outcome::Chosen:
                        FileName = path;
                        finish(true);
                        break;
                    case PortalFileChooser::Outcome::Cancelled:
                        finish(false);
                        break;
                    case PortalFileChooser::Outcome::Unavailable:
                        showOwnDialog();
                        break;
                }
            },
            Qt::QueuedConnection);
    });
}

void FileOpenDialog::showOwnDialog() {
    dialog_ =
        std::make_unique<OpenDialog>(owner_, DialogTitle, Filter, (Flags & FileMustExist) != 0);
    dialog_->start(InitDir);
    QObject::connect(dialog_.get(), &QDialog::finished, &context_, [this](int result) {
        // The dialog goes once it has returned from telling that it finished.
        const bool chosen = result == QDialog::Accepted;
        QMetaObject::invokeMethod(
            &context_,
            [this, chosen] {
                if (chosen)
                    FileName = dialog_->chosenPath();
                dialog_.reset();
                finish(chosen);
            },
            Qt::QueuedConnection);
    });
    dialog_->open();
}

void FileOpenDialog::finish(bool chosen) {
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

bool desktopFileDialogOpen() {
    return desktopDialogs > 0;
}

}  // namespace platform
