#include "platform/desktop/Desktop.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/Log.h"
#include "platform/controls/QtTerms.h"
#include "platform/filedialog/FileOpenDialog.h"
#include "platform/files/InstallLayout.h"

namespace platform {

void preferX11Platform() {
    if (std::getenv("QT_QPA_PLATFORM"))
        return;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    const bool wayland =
        std::getenv("WAYLAND_DISPLAY") || (session && QByteArray(session) == "wayland");
    if (wayland && std::getenv("DISPLAY")) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
}

namespace {

// Without an address libdbus looks for the user's bus in the runtime folder and, failing that,
// starts a bus of its own through the X server (autolaunch), one that outlives the program.
// Anything that touches the session bus does that: the media controls, and Qt's bridge to
// assistive technology, which asks the session bus for the accessibility bus. The user's bus
// is named here when there is one; otherwise no bus is used at all.
void withoutAutolaunchedBus() {
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat bus {};
    if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode) && bus.st_uid == getuid()) {
        // Bytes other than these are written %XX in a bus address.
        const QByteArray path = (runtime + "/bus").toPercentEncoding("/*", "~");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
        return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

}  // namespace

void chooseToolkitOptions() {
    withoutAutolaunchedBus();
    // The window repaints a few small areas ten times a second. Through shared memory every
    // repaint waits for the X server to finish with the previous one, a round trip that
    // wakes the process twice; through the socket it waits for nothing.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

void setUpApplication() {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    // The dialogs, boxes and tooltips in the face of the window's own texts: one face loaded,
    // not a second one for the first dialog that stays in memory for the rest of the run.
    QFont font = QApplication::font();
    font.setFamilies(qt::interfaceFont(false).families());
    QApplication::setFont(font);
    // Qt's Czech texts (the file dialog's, the message boxes' buttons): the copy installed
    // with the program first, then the data folders of the session, then Qt's own.
    QStringList folders;
    if (const QString data = installedDataFolder(); !data.isEmpty())
        folders << data + QStringLiteral("/translations");
    folders << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("melodeck/translations"),
                                         QStandardPaths::LocateDirectory);
    folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(qApp);
    for (const QString& folder : folders) {
        if (translator->load(QStringLiteral("qtbase_cs"), folder)) {
            QCoreApplication::installTranslator(translator);
            break;
        }
    }
    if (translator->isEmpty()) {
        qCWarning(log::desktop).noquote()
            << "Qt's Czech texts (qtbase_cs.qm) are in none of:" << folders.join(u", ")
            << "- Qt's dialogs and boxes speak English";
        delete translator;
    }
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
}

void processEvents() {
    QCoreApplication::processEvents();
}

bool modalWindowOpen() {
    return QApplication::activeModalWidget() != nullptr || desktopFileDialogOpen();
}

namespace {

QSize screenPixels() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

}  // namespace

Twips screenWidth() {
    return static_cast<Twips>(screenPixels().width()) * kTwipsPerPixel;
}
Twips screenHeight() {
    return static_cast<Twips>(screenPixels().height()) * kTwipsPerPixel;
}
float twipsPerPixelX() {
    return kTwipsPerPixel;
}
float twipsPerPixelY() {
    return kTwipsPerPixel;
}

std::vector<ScreenArea> screenAreas() {
    std::vector<ScreenArea> areas;
    QList<QScreen*> screens = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (const QScreen* screen : screens) {
        const QRect r = screen->availableGeometry();
        areas.push_back({static_cast<Twips>(r.x()) * kTwipsPerPixel,
                         static_cast<Twips>(r.y()) * kTwipsPerPixel,
                         static_cast<Twips>(r.width()) * kTwipsPerPixel,
                         static_cast<Twips>(r.height()) * kTwipsPerPixel});
    }
    return areas;
}

void cursorPosition(int& x, int& y) {
    const QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
}

bool windowsCanBePlaced() {
    return QGuiApplication::platformName() != QLatin1String("wayland");
}

namespace {

int signalPipe[2] = {-1, -1};
std::shared_ptr<std::function<void()>> signalHandler;

// Takes what the signal handler wrote; true when a signal had arrived.
bool takeSignalBytes() {
    char buffer[16];
    bool any = false;
    while (recv(signalPipe[0], buffer, sizeof buffer, MSG_DONTWAIT) > 0)
        any = true;
    return any;
}

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
}

}  // namespace

void onEndRequested(std::function<void()> handler) {
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    signalHandler = shared;
    if (signalPipe[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
        QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
            if (takeSignalBytes() && signalHandler)
                (*signalHandler)();
        });
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaction(sig, &action, nullptr);
    } else if (signalPipe[0] < 0) {
        qCWarning(log::desktop).noquote()
            << "SIGTERM, SIGINT and SIGHUP end the program at once, not in order: no socket "
               "pair for them:"
            << QString::fromLocal8Bit(std::strerror(errno));
    }
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                     [shared](QSessionManager&) { (*shared)(); });
}

namespace {

// Made before main, so they outlive every handler std::atexit runs.
std::function<void()> exitHandler;
std::thread::id exitHandlerThread;

void runExitHandler() {
    if (exitHandler && std::this_thread::get_id() == exitHandlerThread)
        std::exchange(exitHandler, nullptr)();
}

}  // namespace

void onExitWithoutEnd(std::function<void()> handler) {
    [[maybe_unused]] static const int registered = std::atexit(runExitHandler);
    exitHandler = std::move(handler);
    exitHandlerThread = std::this_thread::get_id();
}

void runPendingEndRequest() {
    if (signalPipe[0] >= 0 && takeSignalBytes() && signalHandler)
        (*signalHandler)();
}

}  // namespace platform
