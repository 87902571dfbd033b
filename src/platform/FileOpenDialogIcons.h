#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QMutex>

namespace platform {

// Icons and type names for the open dialog's list, looked up once per kind of entry (folder,
// file name suffix) rather than once per entry. Qt's own provider asks the MIME database about
// every file, content and all, on the UI thread as the folder's entries arrive: a folder of
// tens of thousands of files held the dialog for seconds.
class FileOpenDialogIcons : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;

private:
    struct Kind {
        QIcon icon;
        QString type;
    };
    // Qt asks from the UI thread and from the thread that reads the folder.
    Kind kindOf(const QFileInfo& info) const;

    mutable QMutex mutex_;
    mutable QHash<QString, Kind> kinds_;  // by lower-case suffix; folders and the rest apart
};

}  // namespace platform
