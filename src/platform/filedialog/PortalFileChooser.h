#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace platform {

// The desktop's own open dialog, through the FileChooser of the XDG desktop portal on the
// session bus. Whether a portal answers is asked once a run; where none does, the program's
// own dialog serves.
class PortalFileChooser : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString title;
        QString filter;        // as FileOpenDialog::Filter
        QString folder;        // the folder the dialog opens at
        QString parentWindow;  // the portal's handle of the owner's window, "" for none
    };
    enum class Outcome {
        Chosen,
        Cancelled,
        Unavailable,  // no portal, or it refused to open its dialog
    };
    using Answer = std::function<void(Outcome outcome, const QString& path)>;

    PortalFileChooser() = default;
    // A dialog still open is closed.
    ~PortalFileChooser() override;

    // Asks the portal; `answered` runs once, from the event loop. The path is in the
    // lossless form of pathFromNative.
    void open(const Request& request, Answer answered);

private slots:
    void takeResponse(uint response, const QVariantMap& results);

private:
    void ask(const Request& request);
    void listenOn(const QString& handle);
    void stopListening();
    void answer(Outcome outcome, const QString& path = {});

    Answer answered_;
    QString handle_;  // the portal's request while its dialog is open
};

// The portal's filter list for a filter text of FileOpenDialog: a name and glob patterns a
// choice, the patterns blind to letter case as the program's own dialog is ("*.mp3" becomes
// "*.[mM][pP]3"; "*.*" every file).
struct PortalFilter {
    QString name;
    QStringList globs;
};
QList<PortalFilter> portalFilters(const QString& filter);

// The path a URI the portal answered names, byte for byte; "" for one that is not local.
QString portalChosenPath(const QString& uri);

}  // namespace platform
