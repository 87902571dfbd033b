// Copies of the player saving one settings file at the same moment, and a copy killed while it
// saves: the file must always be exactly the old content or a new one, whole.
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "SaverSettings.h"
#include "platform/settings/ProfileFile.h"

#include <sys/stat.h>
#include <chrono>
#include <thread>

namespace {

constexpr int kRounds = 100;
constexpr int kDeadlineMs = 60000;
const QByteArray kOld = "; settings\n[General]\nVolume=20\n\n[Other]\nkeep=this line\n";

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// What a save of `set` makes of `before`, computed in a scratch file of its own.
QByteArray saved(const QByteArray& before, const QString& set) {
    QTemporaryDir scratch;
    const QString path = scratch.filePath("MP3.ini");
    if (!writeFile(path, before)) {
        return {};
    }
    platform::ProfileFile file = platform::ProfileFile::load(path);
    for (const auto& [key, value] : saverSettings(set)) {
        (void)file.setValue(u"General", key, value);
    }
    return file.contents();
}

// A save in place pads a shorter content with blank lines to the old length; apart from that,
// the file must be one of the contents whole.
QByteArray withoutPadding(QByteArray bytes) {
    while (bytes.endsWith("\n\n")) {
        bytes.chop(1);
    }
    return bytes;
}

bool isOneOf(const QByteArray& file, const QList<QByteArray>& contents, bool inPlace) {
    for (const QByteArray& content : contents) {
        if (file == content) {
            return true;
        }
        if (inPlace && file.size() > content.size() &&
            withoutPadding(file) == withoutPadding(content)) {
            return true;
        }
    }
    return false;
}

bool waitForReady(QProcess& saver) {
    return saver.waitForStarted(kDeadlineMs) && saver.waitForReadyRead(kDeadlineMs) &&
           saver.readLine().trimmed() == "ready";
}

}  // namespace

class TestProfileSave : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void copiesSavingTogether_data();
    void copiesSavingTogether();
    void copyKilledWhileSaving_data();
    void copyKilledWhileSaving();

private:
    void addModes();
    void prepare(bool inPlace);

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void TestProfileSave::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath("MP3.ini");
}

void TestProfileSave::cleanup() {
    ::chmod(QFile::encodeName(dir_->path()).constData(), 0700);
}

void TestProfileSave::addModes() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced") << false;
    // A folder that takes no new file (for root as well: the mode bits are asked too).
    QTest::newRow("in place") << true;
}

void TestProfileSave::prepare(bool inPlace) {
    QVERIFY(writeFile(path_, kOld));
    if (inPlace) {
        QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0555) == 0);
    }
}

void TestProfileSave::copiesSavingTogether_data() {
    addModes();
}

void TestProfileSave::copiesSavingTogether() {
    QFETCH(bool, inPlace);
    const QByteArray afterA = saved(kOld, "a");
    const QByteArray afterB = saved(kOld, "b");
    // One save over the other leaves the later one's values, in the order the first added them.
    const QList<QByteArray> results{saved(afterA, "b"), saved(afterB, "a")};
    for (int round = 0; round < kRounds; ++round) {
        prepare(inPlace);
        QProcess first;
        QProcess second;
        // A few saves each, so that the two really overlap.
        first.start(PROFILE_SAVER, {path_, "a", "5"});
        second.start(PROFILE_SAVER, {path_, "b", "5"});
        QVERIFY(waitForReady(first));
        QVERIFY(waitForReady(second));
        first.write("go\n");
        second.write("go\n");
        // Sent now, not when the event loop would send them (after the first has finished).
        QVERIFY(first.waitForBytesWritten(kDeadlineMs));
        QVERIFY(second.waitForBytesWritten(kDeadlineMs));
        QVERIFY(first.waitForFinished(kDeadlineMs));
        QVERIFY(second.waitForFinished(kDeadlineMs));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        const QByteArray file = readAll(path_);
        if (!isOneOf(file, results, inPlace)) {
            QFAIL(qPrintable(QString("round %1 left: %2").arg(round).arg(file)));
        }
        cleanup();
    }
}

void TestProfileSave::copyKilledWhileSaving_data() {
    addModes();
}

void TestProfileSave::copyKilledWhileSaving() {
    QFETCH(bool, inPlace);
    const QByteArray afterA = saved(kOld, "a");
    // The copy saves "a" and "b" in turn: every one of its saves ends as one of these.
    const QList<QByteArray> results{kOld, afterA, saved(afterA, "b"),
                                    saved(saved(afterA, "b"), "a")};
    QCOMPARE(saved(saved(saved(afterA, "b"), "a"), "b"), saved(afterA, "b"));
    int changed = 0;
    for (int round = 0; round < kRounds; ++round) {
        prepare(inPlace);
        QProcess saver;
        saver.start(PROFILE_SAVER, {path_, "a", "loop"});
        QVERIFY(waitForReady(saver));
        // A random moment within the first few saves.
        std::this_thread::sleep_for(
            std::chrono::microseconds(QRandomGenerator::global()->bounded(20000)));
        saver.kill();
        QVERIFY(saver.waitForFinished(kDeadlineMs));
        QCOMPARE(saver.exitStatus(), QProcess::CrashExit);
        const QByteArray file = readAll(path_);
        if (!isOneOf(file, results, inPlace)) {
            QFAIL(qPrintable(QString("round %1 left: %2").arg(round).arg(file)));
        }
        changed += file != kOld;
        cleanup();
    }
    // The kills came during the saves, not all before them.
    QVERIFY(changed > 0);
}

QTEST_GUILESS_MAIN(TestProfileSave)
#include "tst_profilesave.moc"
