/*
 * Checks how settings reach the disk through writePrivateProfileString and ProfileFile::save:
 * normally a complete temporary file is renamed over the old one, while in a folder without write
 * bits the bytes go into the existing file. A typical case builds files in a fresh temporary
 * folder, sets mode bits, owners or a hook that runs just before the rename, writes, and then
 * compares contents, mode and folder listing. The hook lives outside the test object and folder
 * modes outlast a failed check, so cleanup resets both after each case. Failed writes are expected
 * to leave the old bytes and no stray file.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/settings/FileReplace.h"
#include "platform/settings/ProfileFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::getPrivateProfileString;
using platform::writePrivateProfileString;

namespace {

// 37 bytes, ending in a single newline. The comment line and the second key show whether a write
// to Left disturbs its neighbours, and the exact length matters to the padding checks.
const QByteArray kOld("; kept\n[General]\nLeft=5160\nVolume=70\n");

// The marker text keeps a file that cannot be opened from comparing equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The mask drops the file type but keeps the set-id and sticky bits next to the permissions. A
// failed stat gives 0, which matches none of the modes expected here.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A rename puts a different inode under the name, so an unchanged number shows that the file was
// written in place.
ino_t inodeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// Leaves the last newline standing, so contents padded with blank lines can be compared with kOld,
// which ends in exactly one.
QByteArray withoutPadding(QByteArray bytes) {
    while (bytes.endsWith("\n\n")) {
        bytes.chop(1);
    }
    return bytes;
}

bool runningAsRoot() {
    return ::geteuid() == 0;
}

}  // namespace

// QtTest calls the private slots by name: a slot ending in _data supplies the rows for its
// namesake, and init and cleanup run around every row, so no row sees the files of another.
class TestFileReplace : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failureBeforeRenameKeepsOldFile();
    void failureBeforeRenameLeavesNoNewFile();
    void temporaryFileIsCompleteBeforeRename();
    void permissionsKept();
    void newFileFollowsUmask();
    void readOnlyFolderWritesInPlace_data();
    void readOnlyFolderWritesInPlace();
    void folderUnderRegularFile();
    void readOnlyFile();
    void unreadableFileNotOverwritten();
    void targetIsFolder();
    void missingFolderCreated();
    void symbolicLinkKept();
    void staleTemporariesRemoved();
    void saveAppliesToFileAsItIsThen_data();
    void saveAppliesToFileAsItIsThen();
    void fileAtSizeBound_data();
    void fileAtSizeBound();
    void linkRule_data();
    void linkRule();

private:
    // Hidden entries count too, so a leftover with a leading dot would be noticed. QDir sorts by
    // name by default, which lets callers compare with a list in fixed order.
    QStringList entries() const {
        return QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
    }

    // Holds the folder of the current case; the next init replaces it, and its destructor then
    // deletes the old folder with its contents.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void TestFileReplace::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath("MP3.ini");
}

void TestFileReplace::cleanup() {
    // Must not survive the case: a hook that returns false would fail later writes, and one that
    // captured locals by reference would use them after they are gone.
    platform::testing::setBeforeRenameHook({});
    // Let QTemporaryDir remove what a test made read-only.
    QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestFileReplace::failureBeforeRenameKeepsOldFile() {
    QVERIFY(writeFile(path_, kOld));
    QVERIFY(::chmod(QFile::encodeName(path_).constData(), 0640) == 0);
    // Returning false makes the replace fail at the last point before the target would change,
    // when the temporary file already exists.
    platform::testing::setBeforeRenameHook([](const QString&) { return false; });
    QVERIFY(!writePrivateProfileString(u"General", u"Left", u"1", path_));
    QCOMPARE(readAll(path_), kOld);
    QCOMPARE(modeOf(path_), mode_t(0640));
    QCOMPARE(entries(), QStringList{"MP3.ini"});

    // The same promise for a batch: setValue succeeds because it only changes the loaded copy, and
    // the failure shows up in save.
    platform::ProfileFile batch = platform::ProfileFile::load(path_);
    QVERIFY(batch.setValue(u"General", u"Volume", u"30"));
    QVERIFY(!batch.save());
    QCOMPARE(readAll(path_), kOld);
    QCOMPARE(entries(), QStringList{"MP3.ini"});
}

void TestFileReplace::failureBeforeRenameLeavesNoNewFile() {
    platform::testing::setBeforeRenameHook([](const QString&) { return false; });
    QVERIFY(!writePrivateProfileString(u"General", u"Left", u"1", path_));
    QCOMPARE(entries(), QStringList());
}

void TestFileReplace::temporaryFileIsCompleteBeforeRename() {
    QVERIFY(writeFile(path_, kOld));
    QString seenTemporary;
    QByteArray temporaryContents;
    QByteArray targetAtThatMoment;
    platform::testing::setBeforeRenameHook([&](const QString& temporaryPath) {
        seenTemporary = temporaryPath;
        temporaryContents = readAll(temporaryPath);
        targetAtThatMoment = readAll(path_);
        return true;
    });
    QVERIFY(writePrivateProfileString(u"General", u"Left", u"1", path_));
    // The temporary has to sit in the target's own folder, since rename is atomic only within one
    // file system.
    QCOMPARE(QFileInfo(seenTemporary).absolutePath(), QFileInfo(path_).absolutePath());
    // Old contents here and new contents in the temporary at the same moment mean a reader finds
    // one version or the other, not a mixture.
    QCOMPARE(targetAtThatMoment, kOld);
    QCOMPARE(temporaryContents, readAll(path_));
    QCOMPARE(readAll(path_), QByteArray("; kept\n[General]\nLeft=1\nVolume=70\n"));
    QCOMPARE(entries(), QStringList{"MP3.ini"});
}

void TestFileReplace::permissionsKept() {
    QVERIFY(writeFile(path_, kOld));
    // An unusual mode on purpose: a new file under the common umask 022 would get 0644, so 0604
    // can only come from the old file.
    QVERIFY(::chmod(QFile::encodeName(path_).constData(), 0604) == 0);
    QVERIFY(writePrivateProfileString(u"General", u"Left", u"1", path_));
    QCOMPARE(modeOf(path_), mode_t(0604));
}

void TestFileReplace::newFileFollowsUmask() {
    // The umask belongs to the whole process, so it is put back before the first QVERIFY, which
    // would return early on failure. With 027, the usual 0666 for new files becomes 0640.
    const mode_t previous = ::umask(027);
    const bool written = writePrivateProfileString(u"General", u"Left", u"1", path_);
    ::umask(previous);
    QVERIFY(written);
    QCOMPARE(modeOf(path_), mode_t(0640));
}

void TestFileReplace::readOnlyFolderWritesInPlace_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");
    // Never cut: a shorter content is padded with blank lines to the old length.
    QTest::newRow("shorter") << QByteArray("1")
                             << QByteArray("; kept\n[General]\nLeft=1\nVolume=70\n\n\n\n");
    // The file grows to 5033 bytes here, so writing the old value back later leaves 4996 bytes of
    // padding behind the 37 of content.
    QTest::newRow("longer") << QByteArray(5000, '7')
                            << "; kept\n[General]\nLeft=" + QByteArray(5000, '7') + "\nVolume=70\n";
}

void TestFileReplace::readOnlyFolderWritesInPlace() {
    // The mode bits hold for root as well, so this runs the same for everyone.
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    QVERIFY(writeFile(path_, kOld));
    QVERIFY(::chmod(QFile::encodeName(path_).constData(), 0640) == 0);
    // Taken before the folder loses its write bits; the file must also exist by then, as nothing
    // can be created there afterwards.
    const ino_t inode = inodeOf(path_);
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0555) == 0);
    QVERIFY(writePrivateProfileString(u"General", u"Left", QString::fromLatin1(value), path_));
    QCOMPARE(readAll(path_), expected);
    QCOMPARE(getPrivateProfileString(u"General", u"Left", u"", 33001, path_), value);
    // The padding is taken back first when the content grows again: the file stays its size.
    QVERIFY(writePrivateProfileString(u"General", u"Left", u"5160", path_));
    // For the shorter row this is 37 bytes throughout: 34 of content plus 3 newlines, then 37 of
    // content and no padding.
    QCOMPARE(readAll(path_).size(), expected.size());
    QCOMPARE(withoutPadding(readAll(path_)), kOld);
    QCOMPARE(inodeOf(path_), inode);
    QCOMPARE(modeOf(path_), mode_t(0640));
    // No new file in such a folder.
    QVERIFY(!writePrivateProfileString(u"General", u"Left", u"1", dir_->filePath("new.ini")));
    QCOMPARE(entries(), QStringList{"MP3.ini"});
}

void TestFileReplace::folderUnderRegularFile() {
    // A folder that cannot be created or written, for root as well.
    QVERIFY(writeFile(dir_->filePath("plain"), "x"));
    const QString path = dir_->filePath("plain/MP3.ini");
    QVERIFY(!writePrivateProfileString(u"General", u"Left", u"1", path));
    QCOMPARE(getPrivateProfileString(u"General", u"Left", u"d", 33001, path), "d");
    QCOMPARE(readAll(dir_->filePath("plain")), QByteArray("x"));
    QCOMPARE(entries(), QStringList{"plain"});
}

void TestFileReplace::readOnlyFile() {
    // Also as root: a file without write bits is not replaced.
    QVERIFY(writeFile(path_, kOld));
    // Renaming needs write permission on the folder, not on the file, so the system alone would
    // let a 0444 file be replaced. The refusal has to come from looking at the file's own mode.
    QVERIFY(::chmod(QFile::encodeName(path_).constData(), 0444) == 0);
    QVERIFY(!writePrivateProfileString(u"General", u"Left", u"1", path_));
    QCOMPARE(readAll(path_), kOld);
    QCOMPARE(modeOf(path_), mode_t(0444));
    // Nor written in place where the folder takes no new file.
    QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0555) == 0);
    QVERIFY(!writePrivateProfileString(u"General", u"Left", u"1", path_));
    QCOMPARE(readAll(path_), kOld);
    QCOMPARE(entries(), QStringList{"MP3.ini"});
}

void TestFileReplace::unreadableFileNotOverwritten() {
    if (runningAsRoot()) {
        QSKIP("file permissions do not stop root");
    }
    QVERIFY(writeFile(path_, kOld));
    // Writable but not readable: a write that took the failed read for an empty file would succeed
    // and lose the other settings.
    QVERIFY(::chmod(QFile::encodeName(path_).constData(), 0200) == 0);
    QCOMPARE(getPrivateProfileString(u"General", u"Left", u"d", 33001, path_), "d");
    QVERIFY(!writePrivateProfileString(u"General", u"Volume", u"1", path_));
    QVERIFY(::chmod(QFile::encodeName(path_).constData(), 0600) == 0);
    QCOMPARE(readAll(path_), kOld);
}

void TestFileReplace::targetIsFolder() {
    // A folder under the settings name reads as if there were no settings, and the failed write
    // must leave neither a changed folder nor a temporary beside it.
    QVERIFY(QDir(dir_->path()).mkdir("MP3.ini"));
    QCOMPARE(getPrivateProfileString(u"General", u"Left", u"d", 33001, path_), "d");
    QVERIFY(!writePrivateProfileString(u"General", u"Left", u"1", path_));
    QVERIFY(QFileInfo(path_).isDir());
    QCOMPARE(entries(), QStringList{"MP3.ini"});
}

void TestFileReplace::missingFolderCreated() {
    // Two levels are missing, so the write has to create the whole chain of folders, not just the
    // last one.
    const QString path = dir_->filePath("config/melodeck/MP3.ini");
    QVERIFY(writePrivateProfileString(u"General", u"Volume", u"50", path));
    QCOMPARE(readAll(path), QByteArray("[General]\nVolume=50\n"));
}

void TestFileReplace::symbolicLinkKept() {
    const QString target = dir_->filePath("real.ini");
    QVERIFY(writeFile(target, kOld));
    QVERIFY(QFile::link(target, path_));
    // A rename onto the link's own name would turn the link into a plain file and leave real.ini
    // outdated, so the replace has to happen at the link's target.
    QVERIFY(writePrivateProfileString(u"General", u"Left", u"1", path_));
    QVERIFY(QFileInfo(path_).isSymLink());
    QCOMPARE(readAll(target), QByteArray("; kept\n[General]\nLeft=1\nVolume=70\n"));
    QCOMPARE(entries(), (QStringList{"MP3.ini", "real.ini"}));
}

void TestFileReplace::staleTemporariesRemoved() {
    QVERIFY(writeFile(path_, kOld));
    // Left by replaces that were killed before their rename.
    const QStringList stale{"MP3.ini.tmp-0", "MP3.ini.tmp-1z141z3"};
    // Names of other patterns, other kinds of files, and one a running replace holds.
    const QStringList kept{"MP3.ini.tmp-",        "MP3.ini.tmp-ABC",   "MP3.ini.tmp-12345678",
                           "MP3.ini.tmp-abc.bak", "other.ini.tmp-abc", "MP3.ini.tmp-held",
                           "MP3.ini.tmp-link",    "MP3.ini.tmp-dir"};
    // The link and the folder are made separately below. Their suffixes, like that of the held
    // file, fit the pattern, so only their kind or the lock protects them.
    for (const QString& name : stale + kept) {
        if (name != "MP3.ini.tmp-link" && name != "MP3.ini.tmp-dir")
            QVERIFY(writeFile(dir_->filePath(name), "x"));
    }
    QVERIFY(QFile::link(dir_->filePath("other.ini.tmp-abc"), dir_->filePath("MP3.ini.tmp-link")));
    QVERIFY(QDir(dir_->path()).mkdir("MP3.ini.tmp-dir"));
    const int held = ::open(QFile::encodeName(dir_->filePath("MP3.ini.tmp-held")).constData(),
                            O_RDONLY | O_CLOEXEC);
    QVERIFY(held >= 0);
    // An flock lock belongs to the open file description, so it also blocks an attempt through a
    // separate open in this same process. It must be held until the write has returned.
    QVERIFY(::flock(held, LOCK_EX | LOCK_NB) == 0);

    QVERIFY(writePrivateProfileString(u"General", u"Left", u"1", path_));
    ::close(held);
    QStringList expected = kept + QStringList{"MP3.ini"};
    // This sort is case-sensitive while QDir ignores case by default; both give the same order for
    // these names.
    expected.sort();
    QCOMPARE(entries(), expected);
}

void TestFileReplace::saveAppliesToFileAsItIsThen_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced") << false;
    QTest::newRow("in place") << true;
}

void TestFileReplace::saveAppliesToFileAsItIsThen() {
    QFETCH(bool, inPlace);
    QVERIFY(writeFile(path_, kOld));
    if (inPlace) {
        QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0555) == 0);
    }
    platform::ProfileFile mine = platform::ProfileFile::load(path_);
    // Recorded before the two outside writes, yet save must add only this change to the file as it
    // then stands: Left=7 and the section Other survive, although the loaded copy knew neither.
    QVERIFY(mine.setValue(u"General", u"Volume", u"30"));
    // Another copy, or another program, writes after this one has loaded.
    QVERIFY(writePrivateProfileString(u"General", u"Left", u"7", path_));
    QVERIFY(writePrivateProfileString(u"Other", u"keep", u"this line", path_));
    QVERIFY(mine.save());
    // In place, the padding of the earlier writes stays as blank lines before the new section.
    QByteArray file = readAll(path_);
    // One pass is not enough for longer runs: four newlines become three, and only the next pass
    // brings them to two.
    while (file.contains("\n\n\n")) {
        file.replace("\n\n\n", "\n\n");
    }
    QCOMPARE(file, QByteArray("; kept\n[General]\nLeft=7\nVolume=30\n\n[Other]\nkeep=this line\n"));
}

void TestFileReplace::fileAtSizeBound_data() {
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced") << false;
    QTest::newRow("in place") << true;
}

void TestFileReplace::fileAtSizeBound() {
    QFETCH(bool, inPlace);
    QByteArray atBound = "[General]\nVolume=50\n";
    const QByteArray comment = "; " + QByteArray(77, 'x') + '\n';
    // Starts at 20 bytes and adds lines of 80 until fewer than 80 bytes are left.
    while (atBound.size() + comment.size() <= platform::ProfileFile::kMaxFileSize) {
        atBound += comment;
    }
    // Fills the remainder exactly: two bytes of prefix, the y characters and a newline. This needs
    // at least 3 bytes left, which the size check below confirms.
    atBound +=
        "; " + QByteArray(platform::ProfileFile::kMaxFileSize - atBound.size() - 3, 'y') + '\n';
    QCOMPARE(atBound.size(), platform::ProfileFile::kMaxFileSize);
    QVERIFY(writeFile(path_, atBound));
    if (inPlace) {
        QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0555) == 0);
    }
    QCOMPARE(getPrivateProfileString(u"General", u"Volume", u"", 33001, path_), "50");
    // One byte more would make a file the reader refuses: it is not written.
    QVERIFY(!writePrivateProfileString(u"General", u"Volume", u"100", path_));
    QVERIFY(!writePrivateProfileString(u"General", u"Repeat", u"1", path_));
    QCOMPARE(readAll(path_), atBound);
    // A change that keeps the size is saved.
    QVERIFY(writePrivateProfileString(u"General", u"Volume", u"70", path_));
    QCOMPARE(getPrivateProfileString(u"General", u"Volume", u"", 33001, path_), "70");
    QCOMPARE(readAll(path_).size(), platform::ProfileFile::kMaxFileSize);
}

void TestFileReplace::linkRule_data() {
    // The settings path is holder/MP3.ini, a link to target/real.ini; or, with `folderLink`,
    // holder/melodeck/MP3.ini where holder/melodeck links to the folder target.
    QTest::addColumn<uid_t>("linkOwner");  // 0 for this user
    QTest::addColumn<uid_t>("holderOwner");
    QTest::addColumn<int>("holderMode");
    QTest::addColumn<bool>("folderLink");
    QTest::addColumn<bool>("followed");
    const uid_t other = 12345;  // no such user is needed for the rule
    QTest::newRow("own link in own folder") << uid_t(0) << uid_t(0) << 0700 << false << true;
    QTest::newRow("own folder link in own folder") << uid_t(0) << uid_t(0) << 0755 << true << true;
    // The sticky bit lets users add entries but not rename or delete those of others, so the link
    // cannot be swapped by another user. The next two rows lack that bit and are refused.
    QTest::newRow("own link in a sticky shared folder")
        << uid_t(0) << uid_t(0) << 01777 << false << true;
    QTest::newRow("own link in a folder others may write")
        << uid_t(0) << uid_t(0) << 0777 << false << false;
    QTest::newRow("own link in a folder a group may write")
        << uid_t(0) << uid_t(0) << 0770 << false << false;
    // Each of the remaining rows changes one owner only and keeps the mode at 0755, so the refusal
    // can be traced to the owner of the link or of its folder.
    QTest::newRow("another user's link") << other << uid_t(0) << 0755 << false << false;
    QTest::newRow("another user's folder link") << other << uid_t(0) << 0755 << true << false;
    QTest::newRow("own link in another user's folder")
        << uid_t(0) << other << 0755 << false << false;
}

void TestFileReplace::linkRule() {
    QFETCH(uid_t, linkOwner);
    QFETCH(uid_t, holderOwner);
    QFETCH(int, holderMode);
    QFETCH(bool, folderLink);
    QFETCH(bool, followed);
    if ((linkOwner != 0 || holderOwner != 0) && !runningAsRoot()) {
        QSKIP("giving a link to another user needs root");
    }
    // As root, "another user" is one whose link root must not follow either.
    const QDir top(dir_->path());
    QVERIFY(top.mkdir("holder") && top.mkdir("target"));
    const QString holder = top.filePath("holder");
    const QString target = top.filePath("target");
    // A folder only its owner may enter, as root's own folders are.
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0700) == 0);
    // With a folder link the real file is not created in advance, so its later existence tells
    // whether the write went through the link.
    const QString real = target + (folderLink ? "/MP3.ini" : "/real.ini");
    QString path;
    QString link;
    if (folderLink) {
        link = holder + "/melodeck";
        QVERIFY(QFile::link(target, link));
        path = link + "/MP3.ini";
    } else {
        QVERIFY(writeFile(real, kOld));
        link = holder + "/MP3.ini";
        QVERIFY(QFile::link(real, link));
        path = link;
    }
    if (linkOwner != 0) {
        // lchown changes the link itself; chown would follow it and give away the target instead.
        QVERIFY(::lchown(QFile::encodeName(link).constData(), linkOwner, linkOwner) == 0);
    }
    if (holderOwner != 0) {
        QVERIFY(::chown(QFile::encodeName(holder).constData(), holderOwner, holderOwner) == 0);
    }
    // Set explicitly because mkdir's result depends on the umask, and only after the link is in
    // place.
    QVERIFY(::chmod(QFile::encodeName(holder).constData(), mode_t(holderMode)) == 0);

    const QString read = getPrivateProfileString(u"General", u"Left", u"none", 33001, path);
    const bool written = writePrivateProfileString(u"General", u"Left", u"1", path);
    QVERIFY(QFileInfo(link).isSymLink());
    if (followed) {
        // A followed folder link still reads the default, because no file exists behind it until
        // the write below.
        QCOMPARE(read, folderLink ? "none" : "5160");
        QVERIFY(written);
        // Read by the direct path, so the check does not depend on the link rule it is testing.
        QCOMPARE(getPrivateProfileString(u"General", u"Left", u"", 33001, real), "1");
    } else {
        QCOMPARE(read, "none");
        QVERIFY(!written);
        if (folderLink) {
            // A refused write must not create the file behind the link, nor, in the other case,
            // change the one already there.
            QVERIFY(!QFileInfo::exists(real));
        } else {
            QCOMPARE(readAll(real), kOld);
        }
    }
    // Only the link may remain in the holder: no temporary, and no lock or replacement file.
    // System makes the listing include dangling links and special files as well.
    QCOMPARE(QDir(holder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden |
                                    QDir::System),
             QStringList{QFileInfo(link).fileName()});
    ::chmod(QFile::encodeName(holder).constData(), 0700);
}

// Runs the cases with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestFileReplace)
#include "tst_filereplace.moc"
