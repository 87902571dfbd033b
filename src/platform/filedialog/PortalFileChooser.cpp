/*
 * Asks the desktop's file chooser portal over D-Bus for a file and hands the outcome to the
 * caller's function. open first finds out whether a portal answers, which is remembered for the
 * run; ask then sends the request and listens for its Response signal, and takeResponse turns that
 * into a path or a cancel. handle_ names the request being listened on and is empty when there is
 * none. Outcomes go through answer, which calls the function at most once for each open.
 */
#include "platform/filedialog/PortalFileChooser.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QUrl>

#include <optional>

#include "platform/Log.h"
#include "platform/files/LocalFileUrl.h"
#include "platform/media/NativePath.h"
#include "platform/session/SessionBus.h"

namespace {

// One pattern of a portal filter: 0 for a glob, 1 for a MIME type.
struct PortalPattern {
    // The types and order of these members make the D-Bus signature (us), so changing them changes
    // what the portal is sent.
    uint kind = 0;
    QString pattern;
};

// The portal's form of a filter, (sa(us)).
struct PortalFilterArgument {
    QString name;
    QList<PortalPattern> patterns;
};

}  // namespace

// The macro has to stand outside any namespace, so the unnamed one is closed before it and opened
// again after.
Q_DECLARE_METATYPE(PortalPattern)
Q_DECLARE_METATYPE(PortalFilterArgument)

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalPattern& pattern) {
    argument.beginStructure();
    argument << pattern.kind << pattern.pattern;
    argument.endStructure();
    return argument;
}

// Nothing here reads a filter back, but qDBusRegisterMetaType needs both directions. The order has
// to match the writing operator.
const QDBusArgument& operator>>(const QDBusArgument& argument, PortalPattern& pattern) {
    argument.beginStructure();
    argument >> pattern.kind >> pattern.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilterArgument& filter) {
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilterArgument& filter) {
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

}  // namespace

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
// A portal is started on demand by the bus the first time: that may take a moment.
constexpr int kProbeTimeoutMs = 3000;

// While empty, the portal has not been asked; false sends each later open straight to Unavailable
// without another wait.
std::optional<bool> portalAnswers;  // known after the first question of the run

// Turns each letter into a set of both its cases: "*.mp3" becomes "*.[mM][pP]3". Digits, signs and
// letters without case stay as they are.
QString caseBlind(const QString& glob) {
    QString blind;
    for (const QChar c : glob) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            blind += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            blind += c;
    }
    return blind;
}

PortalFilterArgument argumentOf(const PortalFilter& filter) {
    PortalFilterArgument argument{filter.name, {}};
    for (const QString& glob : filter.globs)
        argument.patterns.append({0, glob});
    return argument;
}

// The last part of a request's object path is the token; the part before it, the caller's
// unique name without its colon and with its dots as underscores.
QString expectedHandle(const QDBusConnection& bus, const QString& token) {
    // A unique name of ":1.42" becomes "1_42", so the token "t1" gives a path ending in
    // "request/1_42/t1".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

}  // namespace

// The text is pairs of a name and its patterns: "Hudba|*.mp3;*.flac" gives one filter with two
// globs. A last part without a partner is ignored, so an empty text gives no filters.
QList<PortalFilter> portalFilters(const QString& filter) {
    QList<PortalFilter> filters;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        PortalFilter choice{parts[i], {}};
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString glob = pattern.trimmed();
            // As a glob "*.*" would leave out names without a dot, so it becomes "*", as does a
            // filter with no patterns at all.
            choice.globs.append(glob == QLatin1String("*.*") ? QStringLiteral("*")
                                                             : caseBlind(glob));
        }
        if (choice.globs.isEmpty())
            choice.globs.append(QStringLiteral("*"));
        filters.append(choice);
    }
    return filters;
}

QString portalChosenPath(const QString& uri) {
    return localPathOf(QUrl::fromEncoded(uri.toUtf8(), QUrl::StrictMode));
}

// A handle still set means that no response has come, so the portal is told to close its dialog.
// The call does not wait for a reply, which nobody would be left to take.
PortalFileChooser::~PortalFileChooser() {
    if (handle_.isEmpty())
        return;
    QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(kService, handle_, kRequest, QStringLiteral("Close")),
        QDBus::NoBlock);
}

void PortalFileChooser::open(const Request& request, Answer answered) {
    answered_ = std::move(answered);
    // An empty optional equals neither true nor false, so the first question of the run passes
    // both tests and goes on to the probe.
    if (!sessionHasBus() || portalAnswers == false) {
        // Queued so that the caller's function runs after open has returned, as it does on the
        // other paths.
        QMetaObject::invokeMethod(
            this, [this] { answer(Outcome::Unavailable); }, Qt::QueuedConnection);
        return;
    }
    if (portalAnswers == true) {
        ask(request);
        return;
    }
    // Reading the version property shows whether the file chooser is there without opening a
    // dialog. Any error, a timeout after 3000 ms included, counts as no portal for the rest of the
    // run.
    QDBusMessage probe = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    probe << kFileChooser << QStringLiteral("version");
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(probe, kProbeTimeoutMs), this);
    // The request is copied into the lambda, as the caller's own may be gone when the reply comes.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                portalAnswers = !call->isError();
                if (call->isError()) {
                    qCDebug(log::desktop) << "no file chooser portal:" << call->error().name()
                                          << call->error().message();
                    answer(Outcome::Unavailable);
                    return;
                }
                ask(request);
            });
}

void PortalFileChooser::ask(const Request& request) {
    // D-Bus has to know these types before they can travel inside the options, and a list of each
    // is a type of its own.
    static bool registered = false;
    if (!registered) {
        qDBusRegisterMetaType<PortalPattern>();
        qDBusRegisterMetaType<QList<PortalPattern>>();
        qDBusRegisterMetaType<PortalFilterArgument>();
        qDBusRegisterMetaType<QList<PortalFilterArgument>>();
        registered = true;
    }
    // The counter gives each request of the process its own token, and so its own handle.
    static uint requests = 0;
    const QString token = QStringLiteral("melodeck%1").arg(++requests);
    QDBusConnection bus = QDBusConnection::sessionBus();

    QList<PortalFilterArgument> filters;
    for (const PortalFilter& filter : portalFilters(request.filter))
        filters.append(argumentOf(filter));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), false);
    // Without filters both options are left out; front needs a list that is not empty.
    if (!filters.isEmpty()) {
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filters.front()));
    }
    if (!request.folder.isEmpty()) {
        // Sent as bytes and not as a string, so a folder name that is not UTF-8 arrives unchanged.
        QByteArray folder = nativePath(request.folder);
        folder.append('\0');  // the portal takes the folder's bytes ending in a NUL
        options.insert(QStringLiteral("current_folder"), folder);
    }

    // Listening before asking: the answer may come before the reply that names the request.
    listenOn(expectedHandle(bus, token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kFileChooser, QStringLiteral("OpenFile"));
    call << request.parentWindow << request.title << options;
    // The reply only names the request; the user's choice comes later in the Response signal, so
    // the call's timeout does not limit how long the dialog may stay open.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (reply.isError()) {
            qCWarning(log::desktop)
                << "the file chooser portal refused to open:" << reply.error().name()
                << reply.error().message();
            answer(Outcome::Unavailable);
            return;
        }
        // An older portal names the request its own way.
        const QString handle = reply.value().path();
        // An empty handle_ means the response has already been taken, and listening again would
        // wait for one that never comes.
        if (!handle_.isEmpty() && handle != handle_)
            listenOn(handle);
    });
}

// Lets go of the earlier handle first, so that one request at a time is listened on.
void PortalFileChooser::listenOn(const QString& handle) {
    stopListening();
    handle_ = handle;
    // The slot is found by its text, so its name and parameters have to stay as written here; a
    // mismatch shows only at run time.
    QDBusConnection::sessionBus().connect(kService, handle_, kRequest, QStringLiteral("Response"),
                                          this, SLOT(takeResponse(uint, QVariantMap)));
}

void PortalFileChooser::stopListening() {
    if (handle_.isEmpty())
        return;
    // Has to repeat the arguments of the connect in listenOn, and needs the handle before it is
    // cleared.
    QDBusConnection::sessionBus().disconnect(kService, handle_, kRequest,
                                             QStringLiteral("Response"), this,
                                             SLOT(takeResponse(uint, QVariantMap)));
    handle_.clear();
}

// Only a response of 0 carries a choice. If it brings no local path, it is logged and ends as a
// cancel.
void PortalFileChooser::takeResponse(uint response, const QVariantMap& results) {
    QString path;
    if (response == 0) {
        const QStringList uris = qdbus_cast<QStringList>(results.value(QStringLiteral("uris")));
        path = uris.isEmpty() ? QString() : portalChosenPath(uris.front());
        if (path.isEmpty())
            qCWarning(log::files) << "the desktop's dialog chose what is not a local file:" << uris;
    }
    // Done before the answer: the caller's function may open another request, whose handle must
    // not be cleared here.
    stopListening();
    // 1 is a cancel, 2 a dialog closed another way (GTK's gives it for Escape and for the
    // window's close button): to the user both are a cancel.
    answer(path.isEmpty() ? Outcome::Cancelled : Outcome::Chosen, path);
}

void PortalFileChooser::answer(Outcome outcome, const QString& path) {
    // After a refused call the expected handle is still set; clearing it keeps the destructor from
    // closing a request that never was.
    if (outcome == Outcome::Unavailable)
        stopListening();
    // Emptied before the call, so a second outcome finds nothing to call, and a function stored by
    // an open from within the callback is kept.
    if (auto answered = std::exchange(answered_, {}))
        answered(outcome, path);
}

}  // namespace platform
