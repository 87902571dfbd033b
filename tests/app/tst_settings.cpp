// The settings file as start-up reads it and shutdown writes it.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProgramFixture.h"
#include "platform/desktop/Desktop.h"
#include "platform/settings/FileReplace.h"
#include "platform/settings/NumberText.h"

namespace {

// Gives the Left that centres a window 5055 twips wide, which is 337 pixels at 15 twips each. On a
// screen 1280 pixels wide, 19200 twips, this gives 9600 - 2527.5 = 7072.5, so the default need not
// be a whole pixel.
float defaultLeft() {
    return platform::screenWidth() / 2 - 5055.0f / 2;
}
float defaultTop() {
    return platform::screenHeight() / 2 - 5040.0f / 2;
}
// Formats a position the way the expected file contents need it. The results are compared byte for
// byte, so the lower-casing matters wherever the number text contains a letter, such as an
// exponent.
QString text(float twips) {
    return platform::singleToText(twips).toLower();
}

// A file that cannot be opened gives the same empty array as an empty one, so callers compare the
// result with non-empty contents, where a missing file fails the check.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What lies at a path, for comparing before and after: its kind, mode and contents.
QString snapshot(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    // lstat describes a link itself rather than its target, so the link to /dev/zero is recognised
    // here and never read.
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("missing");
    const QString mode = QString::number(info.st_mode, 8);
    if (S_ISLNK(info.st_mode))
        return mode + QStringLiteral(" link to ") + QFile::symLinkTarget(path);
    if (S_ISDIR(info.st_mode))
        return mode + QStringLiteral(" folder ") + QDir(path).entryList().join(u' ');
    // Anything that is neither link, folder nor regular file, such as a FIFO, is described by its
    // mode alone. Opening a FIFO for reading here would block the test until a writer appeared.
    if (!S_ISREG(info.st_mode))
        return mode;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return mode + QStringLiteral(" unreadable");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashing from the device reads the file piece by piece, so the 50 MB case is compared through
    // a short string instead of two full copies.
    hash.addData(&file);
    return mode + u' ' + QString::number(info.st_size) + u' ' + hash.result().toHex();
}

// Runs `rescue` on a thread of its own unless disarmed within `milliseconds`: a start-up that
// blocks on the file is set free, so that the test fails instead of hanging.
class Watchdog {
public:
    Watchdog(int milliseconds, std::function<void()> rescue)
        : thread_([this, milliseconds, rescue = std::move(rescue)] {
              std::unique_lock lock(mutex_);
              // The predicate covers both a spurious wake-up and a disarm that came before the
              // wait began. The result is false only if the time ran out with the flag still
              // unset. The rescue then runs with the mutex held, so the destructor waits for it to
              // finish.
              if (!done_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [this] { return disarmed_; }))
                  rescue();
          }) {}
    ~Watchdog() {
        {
            // The flag is set under the mutex so that the waiting thread cannot miss the change
            // between testing it and going to sleep. The inner scope releases the lock before the
            // notification, letting the woken thread take it at once.
            std::lock_guard lock(mutex_);
            disarmed_ = true;
        }
        done_.notify_one();
        // The thread uses the members of this object, so it must have ended before they are
        // destroyed.
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool disarmed_ = false;
    // Must stay the last member: the thread starts while it is being initialised and uses the
    // mutex, the condition and the flag, which therefore have to exist already.
    std::thread thread_;
};

using MakeSettings = std::function<void(const QString& folder, const QString& path)>;

// The check macros return only from this helper. A failure is recorded against the running test,
// but the caller carries on with its next statement. Leaving the function closes the file and
// flushes it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// Lets a test table hold these callables in a column, from which hostileFiles() fetches them.
Q_DECLARE_METATYPE(MakeSettings)

class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    // QTest runs each private slot as a test. A slot ending in _data is not a test itself but
    // fills the table, and its partner runs once for each row.
    void load_data();
    void load();
    void storedOnTopIsTopmostBeforeShown();
    void firstRunWritesFiveKeys();
    void secondRunUpdatesInPlace();
    void minimizedShutdownKeepsPosition();
    void failedReplaceLeavesFileIntact();
    void unwritableFolderIsSilent();
    void hostileFiles_data();
    void hostileFiles();
};

void SettingsTest::load_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<float>("left");  // NaN: the default
    QTest::addColumn<float>("top");
    QTest::addColumn<int>("onTop");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QString>("status");
    // An ordinary number could not mark the default position, since other rows expect real values
    // such as 0. load() recognises the marker with qIsNaN, because NaN never compares equal to
    // itself.
    const float byDefault = qQNaN();

    QTest::newRow("missing file") << QByteArray() << byDefault << byDefault << 0 << 1
                                  << "50% hlasitost";
    QTest::newRow("all stored")
        << QByteArray("[General]\nLeft=1500\nTop=2250.5\nOnTop=1\nRepeat=0\nVolume=70\n") << 1500.0f
        << 2250.5f << 1 << 0 << "70% hlasitost";
    QTest::newRow("missing section") << QByteArray("[Other]\nVolume=10\n") << byDefault << byDefault
                                     << 0 << 1 << "50% hlasitost";
    QTest::newRow("lower case, blanks, quotes, CRLF")
        << QByteArray("\xEF\xBB\xBF; kept\r\n[ general ]\r\n  left = 300 \r\n VOLUME = \"30\"\r\n")
        << 300.0f << byDefault << 0 << 1 << "30% hlasitost";
    // Of the three volumes 20, 90 and 80 only the first counts: neither a repeated key nor a
    // repeated section overrides what came before.
    QTest::newRow("first section and key win")
        << QByteArray("[General]\nVolume=20\nVolume=90\n[General]\nVolume=80\n") << byDefault
        << byDefault << 0 << 1 << "20% hlasitost";
    // An empty value differs from an absent key. Left becomes 0 instead of the centred position
    // and Repeat becomes 0 instead of 1, while Top, which is absent, keeps its default. Volume
    // stays at 50 either way.
    QTest::newRow("empty values skip the assignment")
        << QByteArray("[General]\nLeft=\nOnTop=\nRepeat=\nVolume=\n") << 0.0f << byDefault << 0 << 0
        << "50% hlasitost";
    QTest::newRow("text") << QByteArray("[General]\nLeft=abc\nVolume=abc\nRepeat=abc\n") << 0.0f
                          << byDefault << 0 << 0 << "50% hlasitost";
    // The value 1e3 is read as 1000 and then limited to 100.
    QTest::newRow("exponent and clamped volume")
        << QByteArray("[General]\nVolume=1e3\nOnTop=-0\n") << byDefault << byDefault << 0 << 1
        << "100% hlasitost";
    // 70000 is above 32767, the largest signed 16-bit number. The switch ends up at 0, not at the
    // default 1 that an absent key would leave.
    QTest::newRow("16-bit overflow") << QByteArray("[General]\nRepeat=70000\n") << byDefault
                                     << byDefault << 0 << 0 << "50% hlasitost";
    // State 2 is kept for OnTop, yet load() expects the window to be topmost for state 1 only. The
    // 3 is not a valid state and leaves Repeat at 0.
    QTest::newRow("greyed and refused switch states")
        << QByteArray("[General]\nOnTop=2\nRepeat=3\n") << byDefault << byDefault << 2 << 0
        << "50% hlasitost";
    // A window partly off the screen is moved the least way that shows all of it; one wholly
    // on it stays where it was stored.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is the last column inside the rectangle, hence the + 1. For an area 1280
    // pixels wide at the origin this is (1279 + 1 - 337) * 15 = 14145 twips.
    const float rightmost = float(screen.right() + 1 - 337) * 15;
    const float lowest = float(screen.bottom() + 1 - 336) * 15;
    // 99999 twips are about 6667 pixels, past the right edge of ordinary screens, and -300 twips
    // are 20 pixels above the top. Each axis is corrected by itself. The expected 0 relies on an
    // available area that begins at the origin.
    QTest::newRow("far beyond the screen") << QByteArray("[General]\nLeft=99999\nTop=-300\n")
                                           << rightmost << 0.0f << 0 << 1 << "50% hlasitost";
    QTest::newRow("far before the screen") << QByteArray("[General]\nLeft=-1e6\nTop=-90000\n")
                                           << 0.0f << 0.0f << 0 << 1 << "50% hlasitost";
    QTest::newRow("largest single-precision values")
        << QByteArray("[General]\nLeft=3.4e38\nTop=-3.4e38\n") << rightmost << 0.0f << 0 << 1
        << "50% hlasitost";
    // QByteArray::number() writes six significant digits by default, which is exact for these
    // whole twip values up to 999999.
    QTest::newRow("in the bottom-right corner")
        << QByteArray("[General]\nLeft=") + QByteArray::number(rightmost) +
               "\nTop=" + QByteArray::number(lowest) + "\n"
        << rightmost << lowest << 0 << 1 << "50% hlasitost";
    // -4335 twips are -289 pixels, so 337 - 289 = 48 columns show, and 288 pixels below the lowest
    // place leave 336 - 288 = 48 rows. A visible corner is not enough: the window is still moved
    // fully onto the screen.
    QTest::newRow("48 pixels on the screen")
        << QByteArray("[General]\nLeft=-4335\nTop=") + QByteArray::number(lowest + 288 * 15) + "\n"
        << 0.0f << lowest << 0 << 1 << "50% hlasitost";
    QTest::newRow("one pixel down")
        << QByteArray("[General]\nLeft=0\nTop=") + QByteArray::number(lowest + 15) + "\n"
        << 0.0f << lowest << 0 << 1 << "50% hlasitost";
    // The length is given explicitly because the data begins with a zero byte, at which a plain C
    // string would end.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff[Gen\x01\n=\n\x80\x81", 12) << byDefault
                                    << byDefault << 0 << 1 << "50% hlasitost";
    // Unlike 1e3, which is limited to 100, this overlong number is not taken as a volume at all,
    // and the default 50 remains.
    QTest::newRow("40000-character value")
        << QByteArray("[General]\nVolume=") + QByteArray(40000, '7') + "\n"
        << byDefault << byDefault << 0 << 1 << "50% hlasitost";
}

void SettingsTest::load() {
    QFETCH(QByteArray, ini);
    QFETCH(float, left);
    QFETCH(float, top);
    QFETCH(int, onTop);
    QFETCH(int, repeat);
    QFETCH(QString, status);
    ProgramFixture program(ini);
    auto& player = program.player();
    QCOMPARE(player.Left(), qIsNaN(left) ? defaultLeft() : left);
    QCOMPARE(player.Top(), qIsNaN(top) ? defaultTop() : top);
    QCOMPARE(int(program.popup().controls().switchBox(menu::MenuSwitch::OnTop).Value()), onTop);
    QCOMPARE(int(program.popup().controls().switchBox(menu::MenuSwitch::Repeat).Value()), repeat);
    QCOMPARE(player.controls().lblStatus->Caption(), status);
    // The volume is held twice, as the tag of the image and within the status text, and both must
    // agree after loading.
    QCOMPARE(player.controls().imgVolume->Tag() + QStringLiteral("% hlasitost"), status);
    QCOMPARE(player.isTopmost(), onTop == 1);
}

void SettingsTest::storedOnTopIsTopmostBeforeShown() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("MP3.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nOnTop=1\n");
    file.close();
    // The program is built by hand here, because the event filter has to be in place before
    // Form_Load shows the window.
    core::Program program;
    program.settingsPath = path;
    bool topmostWhenShown = false;
    struct Watch : QObject {
        bool* seen;
        mainwindow::PlayerWindow* player;
        // A filter sees the event before the widget handles it, so this records the state at the
        // moment of showing. Returning false lets the event continue to the widget.
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show)
                *seen = player->isTopmost();
            return false;
        }
    } watch;
    watch.seen = &topmostWhenShown;
    watch.player = &program.frmPlayer();
    widgetOf(&program.frmPlayer())->installEventFilter(&watch);
    program.Form_Load();
    // The flag starts out false, so this also fails if no show event arrived.
    QVERIFY(topmostWhenShown);
}

void SettingsTest::firstRunWritesFiveKeys() {
    ProgramFixture program;
    QVERIFY(!QFile::exists(program->settingsPath));
    program->Shutdown();
    const QByteArray expected = "[General]\nLeft=" + text(defaultLeft()).toUtf8() +
                                "\nTop=" + text(defaultTop()).toUtf8() +
                                "\nOnTop=0\nRepeat=1\nVolume=50\n";
    QCOMPARE(readAll(program->settingsPath), expected);
}

void SettingsTest::secondRunUpdatesInPlace() {
    const QByteArray before =
        "; my player\r\n[Other]\r\nVolume=5\r\n\r\n[General]\r\nvolume = 20\r\nLeft=150\r\n"
        "\r\n[Tail]\r\nkey=value\r\n";
    ProgramFixture program(before);
    auto& player = program.player();
    QCOMPARE(player.controls().lblStatus->Caption(), QStringLiteral("20% hlasitost"));
    mediaOf(program.model()).setVolume(40);
    program.popup().controls().switchBox(menu::MenuSwitch::OnTop).setValue(1);
    player.setLeft(750);
    program->Shutdown();
    const QByteArray expected =
        "; my player\r\n[Other]\r\nVolume=5\r\n\r\n[General]\r\nvolume = 40\r\nLeft=750\r\n"
        "Top=" +
        text(defaultTop()).toUtf8() + "\r\nOnTop=1\r\nRepeat=1\r\n\r\n[Tail]\r\nkey=value\r\n";
    QCOMPARE(readAll(program->settingsPath), expected);
}

void SettingsTest::minimizedShutdownKeepsPosition() {
    ProgramFixture program(QByteArray("[General]\nLeft=600\n"));
    program.player().setLeft(900);
    program.player().setWindowStateValue(platform::Window::Minimized);
    program->Shutdown();
    // Neither the 900 set before minimizing nor a Top is written: the stored Left stays and the
    // absent position key is not added. The other settings are still saved.
    QCOMPARE(readAll(program->settingsPath),
             QByteArray("[General]\nLeft=600\nOnTop=0\nRepeat=1\nVolume=50\n"));
}

void SettingsTest::failedReplaceLeavesFileIntact() {
    const QByteArray before = "[General]\nVolume=20\n";
    ProgramFixture program(before);
    platform::testing::setBeforeRenameHook([](const QString&) { return false; });
    mediaOf(program.model()).setVolume(90);
    program->Shutdown();
    platform::testing::setBeforeRenameHook({});
    QCOMPARE(readAll(program->settingsPath), before);
    QCOMPARE(QDir(program.folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("MP3.ini")});
}

void SettingsTest::unwritableFolderIsSilent() {
    // A settings path under a regular file can never be written, not even by root.
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    core::Program program;
    program.settingsPath = blocker.fileName() + QStringLiteral("/MP3.ini");
    program.Form_Load();
    QCOMPARE(program.frmPlayer().controls().lblStatus->Caption(), QStringLiteral("50% hlasitost"));
    program.Shutdown();
    // The failed save must not keep the shutdown from completing.
    QVERIFY(program.isShutDown());
    QVERIFY(!QFile::exists(program.settingsPath));
}

void SettingsTest::hostileFiles_data() {
    QTest::addColumn<MakeSettings>("make");
    QTest::addColumn<QString>("status");  // what start-up read, as the volume text shows it
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QByteArray>("written");  // the file afterwards; empty: left as it was
    QTest::addColumn<QStringList>("folder");  // the folder afterwards; empty: not checked
    QTest::addColumn<bool>("inPlace");        // written into the same file, not replaced

    // The valid Volume=70 comes first, yet the row expects the default 50: an oversized file is
    // refused as a whole, not read up to some limit.
    const MakeSettings blankLines = [](const QString&, const QString& path) {
        writeFile(path, "[General]\nVolume=70\n" + QByteArray(50 * 1024 * 1024, '\n'));
    };
    // Opening a FIFO for reading normally blocks until a writer opens it, which is the hang the
    // watchdog in hostileFiles() guards against.
    const MakeSettings fifo = [](const QString&, const QString& path) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    };
    const MakeSettings linkToZeros = [](const QString&, const QString& path) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    };
    const MakeSettings folder = [](const QString& dir, const QString&) {
        QVERIFY(QDir(dir).mkdir(QStringLiteral("MP3.ini")));
    };
    // The folder stays writable, so renaming a new file over this one would succeed despite its
    // mode. The row expects the contents to stay as they are even so.
    const MakeSettings readOnlyFile = [](const QString&, const QString& path) {
        writeFile(path, "[General]\nVolume=70\nRepeat=0\n");
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);
    };
    // The file has to be written before the folder loses its write permission. Afterwards no
    // temporary file can be created beside it by an ordinary user, which leaves writing into the
    // file itself.
    const MakeSettings readOnlyFolder = [](const QString& dir, const QString& path) {
        writeFile(path, "[General]\nVolume=70\n");
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0555) == 0);
    };
    const MakeSettings singleQuotes = [](const QString&, const QString& path) {
        writeFile(path, "[General]\nVolume='70'\nRepeat='0'\n");
    };
    const MakeSettings staleTemporaries = [](const QString& dir, const QString& path) {
        writeFile(path, "[General]\nVolume=70\n");
        writeFile(QDir(dir).filePath(QStringLiteral("MP3.ini.tmp-k3x9")), "[Gen");
        writeFile(QDir(dir).filePath(QStringLiteral("MP3.ini.tmp-notes.txt")), "mine");
    };

    const QString defaults = QStringLiteral("50% hlasitost");
    const QString stored = QStringLiteral("70% hlasitost");
    // An empty array makes hostileFiles() compare snapshots from before and after instead of
    // contents, which also works for a folder, a link or a FIFO.
    const QByteArray unchanged;
    const QByteArray position =
        "Left=" + text(defaultLeft()).toUtf8() + "\nTop=" + text(defaultTop()).toUtf8() + "\n";
    const QByteArray added = "[General]\nVolume=70\n" + position + "OnTop=0\nRepeat=1\n";
    const QStringList onlyTheFile{"MP3.ini"};

    // clang-format off
    QTest::newRow("50 MB of blank lines") << blankLines << defaults << 1 << unchanged << QStringList() << false;
    QTest::newRow("FIFO") << fifo << defaults << 1 << unchanged << onlyTheFile << false;
    QTest::newRow("link to /dev/zero") << linkToZeros << defaults << 1 << unchanged << onlyTheFile << false;
    QTest::newRow("folder") << folder << defaults << 1 << unchanged << onlyTheFile << false;
    QTest::newRow("read-only file, also for root") << readOnlyFile << stored << 0 << unchanged << onlyTheFile << false;
    QTest::newRow("writable file in a read-only folder") << readOnlyFolder << stored << 1 << added << onlyTheFile << true;
    // A key whose value the run did not change is left as the file has it.
    QTest::newRow("single quotes") << singleQuotes << stored << 0
        << "[General]\nVolume='70'\nRepeat='0'\n" + position + "OnTop=0\n" << onlyTheFile << false;
    // The two leftovers differ only in what follows the common prefix: the one ending in k3x9 is
    // removed, while notes.txt, which could be the user's own, must survive.
    QTest::newRow("stale temporary files") << staleTemporaries << stored << 1 << added
        << QStringList{"MP3.ini", "MP3.ini.tmp-notes.txt"} << false;
    // clang-format on
}

void SettingsTest::hostileFiles() {
    QFETCH(MakeSettings, make);
    QFETCH(QString, status);
    QFETCH(int, repeat);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, folder);
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MP3.ini"));
    make(dir.path(), path);
    // Taken after make() and before the program starts, so it shows the file as start-up finds it.
    const QString before = snapshot(path);
    struct stat file {};
    const ino_t inode = ::lstat(QFile::encodeName(path).constData(), &file) == 0 ? file.st_ino : 0;

    core::Program program;
    program.settingsPath = path;
    QElapsedTimer startup;
    startup.start();
    {
        // Frees a start-up stuck in opening a FIFO: a writer that comes and goes.
        Watchdog watchdog(kWaitLimit, [path] {
            // With O_NONBLOCK the open fails at once if no reader is waiting, so the rescue cannot
            // hang and hold up the watchdog's join. If start-up is blocked in its open, this
            // writer releases it, and closing again gives the reader an end of file.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        program.Form_Load();
    }
    // A generous deadline: the file is to be refused at once, not read for seconds.
    QVERIFY2(startup.elapsed() < kWaitLimit, qPrintable(QString::number(startup.elapsed())));
    QVERIFY(program.frmPlayer().Visible());
    QCOMPARE(program.frmPlayer().controls().lblStatus->Caption(), status);
    QCOMPARE(int(program.frmPopup().controls().switchBox(menu::MenuSwitch::Repeat).Value()),
             repeat);

    program.Shutdown();
    if (written.isEmpty())
        QCOMPARE(snapshot(path), before);
    else
        QCOMPARE(readAll(path), written);
    if (inPlace) {
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &file) == 0);
        // A new file renamed over the old one would have another inode, so an equal number shows
        // that the existing file was written.
        QCOMPARE(file.st_ino, inode);
    }
    // QDir::System is needed for the FIFO to be listed at all. The entries come sorted by name,
    // the order in which the rows give them.
    if (!folder.isEmpty())
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            folder);
    // Gives the owner write access again after the read-only folder row, since QTemporaryDir could
    // not otherwise delete the file inside.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// An application object is needed before the tables are filled, as load_data() asks for the
// primary screen and the tests show real windows.
QTEST_MAIN(SettingsTest)
#include "tst_settings.moc"
