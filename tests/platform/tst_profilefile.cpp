/*
 * Checks the reading and writing of INI-style settings, both through the one-call functions
 * getPrivateProfileString and writePrivateProfileString and through a loaded ProfileFile. The
 * tables give whole files as bytes, so layout, line ends and comments are compared exactly. init
 * gives each row a fresh folder, where path_ names a file that does not exist until the test makes
 * it. The last two tests count warnings through WarningLog, which swaps the process-wide message
 * handler while it lives.
 */
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "platform/settings/ProfileFile.h"

using platform::getPrivateProfileString;
using platform::ProfileFile;
using platform::writePrivateProfileString;

namespace {

// Room for 33000 characters: the size counts one place more than the text that can come back, as
// the rows with sizes 3 and 1 show.
constexpr int kBufferSize = 33001;

// One call's arguments in the order writePrivateProfileString takes them; a plain aggregate, so
// the tables can list writes in braces.
struct Write {
    QString section;
    QString key;
    QString value;
};
using Writes = QList<Write>;

// Bytes no text editor would write, with line breaks, brackets and NULs among them.
QByteArray garbage() {
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated and the
    // rows can count on these bytes holding no Volume key of a [General] section.
    QRandomGenerator generator(20261218);
    QByteArray bytes;
    for (int i = 0; i < 4096; ++i) {
        bytes += char(generator.bounded(256));
    }
    return bytes;
}

// Gives a marker text when the file cannot be opened, so that a missing file compares as different
// from an empty one; read() relies on this to see that reading creates nothing.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed check returns from this helper alone: the calling test is marked as failed but goes on
// with its next line.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The warnings written while it lives, as "category: message" lines.
class WarningLog {
public:
    // Lines left by an earlier log are cleared, so each test counts from zero.
    WarningLog() : previous_(qInstallMessageHandler(&WarningLog::take)) { lines().clear(); }
    // Puts the earlier handler back. The class cannot be copied, since a copy's destructor would
    // put it back too early.
    ~WarningLog() { qInstallMessageHandler(previous_); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;
    // Static because the message handler is a plain function without an object to write to. All
    // instances share this one list, so two logs alive together would mix their lines.
    static QStringList& lines() {
        static QStringList taken;
        return taken;
    }

private:
    // Keeps warnings and drops every other type. Nothing is passed on to the previous handler, so
    // messages do not reach the test's output while a log lives.
    static void take(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg)
            lines().append(QString::fromLatin1(context.category) + QStringLiteral(": ") + text);
    }
    QtMessageHandler previous_;
};

// Makes the file and its folder writable by nobody (root included, by the mode bits) or gives
// them back to their owner.
void setWritable(const QString& path, bool writable) {
    // The folder's mode matters as much as the file's: a save that writes a new file and renames
    // it over the old one needs write permission on the folder, not on the old file.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), writable ? 0644 : 0444), 0);
    QCOMPARE(::chmod(folder.constData(), writable ? 0755 : 0555), 0);
}

}  // namespace

// Lets a QTest column hold the list of writes. It specialises a template of Qt's, so it has to
// stand outside the unnamed namespace and before the first use of the column.
Q_DECLARE_METATYPE(Writes)

class TestProfileFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void read_data();
    void read();
    void write_data();
    void write();
    void writeKeepsGarbage();
    void refusedWrite_data();
    void refusedWrite();
    void sizeBound_data();
    void sizeBound();
    void failedSaveLoggedOnce();
    void refusedFileLoggedOnce();

private:
    // Held by pointer so that init can replace it; dropping the old object deletes its folder with
    // all that the last row wrote.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

// QTest calls this before every row of a table, not just once per test function, so no row sees a
// file left by another.
void TestProfileFile::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = dir_->filePath("MP3.ini");
}

// "exists" tells a missing file from an empty one, which the "file" bytes alone could not. The
// section asked for is always General; the rows vary the file, the key, the default and the buffer
// size.
void TestProfileFile::read_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<QString>("expected");

    const QByteArray general = "[General]\nLeft=5160\nTop=3600\nOnTop=1\nRepeat=0\nVolume=70\n";
    QTest::newRow("missing file") << false << QByteArray() << "Volume"
                                  << "50" << kBufferSize << "50";
    QTest::newRow("empty file") << true << QByteArray() << "Volume"
                                << "50" << kBufferSize << "50";
    QTest::newRow("plain") << true << general << "Volume"
                           << "50" << kBufferSize << "70";
    QTest::newRow("missing key") << true << QByteArray("[General]\nLeft=1\n") << "Volume"
                                 << "50" << kBufferSize << "50";
    QTest::newRow("missing section") << true << QByteArray("[Other]\nVolume=10\n") << "Volume"
                                     << "50" << kBufferSize << "50";
    QTest::newRow("lower-case section and key")
        << true << QByteArray("[general]\nvolume=20\n") << "Volume"
        << "50" << kBufferSize << "20";
    QTest::newRow("blanks around names and value")
        << true << QByteArray("  [ General ]  \n \t Volume \t=  30 \t\n") << "Volume"
        << "50" << kBufferSize << "30";
    // The asked key is trimmed as well as the names in the file, so " Volume " finds Volume.
    QTest::newRow("blanks around the asked names") << true << general << " Volume "
                                                   << "50" << kBufferSize << "70";
    // Blanks inside quotes belong to the value: trimming happens outside the quotes, and the
    // quotes are then taken off.
    QTest::newRow("quoted value") << true << QByteArray("[General]\nVolume=\" 40 \"\n") << "Volume"
                                  << "50" << kBufferSize << " 40 ";
    // One outer pair goes and the inner one stays: ""40"" reads as "40" with its quotes.
    QTest::newRow("only one pair of quotes")
        << true << QByteArray("[General]\nVolume=\"\"40\"\"\n") << "Volume"
        << "50" << kBufferSize << "\"40\"";
    // A pair needs two characters. A single quote mark must not be counted as both its own start
    // and end.
    QTest::newRow("a lone quote stays") << true << QByteArray("[General]\nVolume=\"\n") << "Volume"
                                        << "50" << kBufferSize << "\"";
    QTest::newRow("single-quoted value")
        << true << QByteArray("[General]\nVolume=' 40 '\n") << "Volume"
        << "50" << kBufferSize << " 40 ";
    QTest::newRow("only one pair of single quotes")
        << true << QByteArray("[General]\nVolume=''40''\n") << "Volume"
        << "50" << kBufferSize << "'40'";
    // The first and last marks must be the same kind, so '40" comes back unchanged.
    QTest::newRow("mixed quotes stay")
        << true << QByteArray("[General]\nVolume='40\"\n") << "Volume"
        << "50" << kBufferSize << "'40\"";
    QTest::newRow("a lone single quote stays")
        << true << QByteArray("[General]\nVolume='\n") << "Volume"
        << "50" << kBufferSize << "'";
    QTest::newRow("comment lines")
        << true << QByteArray("; [General]\n[General]\n;Volume=10\n  ; Volume=11\nVolume=12\n")
        << "Volume"
        << "50" << kBufferSize << "12";
    // With its header commented out, the key belongs to no section and the default is returned.
    QTest::newRow("commented-out section header")
        << true << QByteArray(";[General]\nVolume=10\n") << "Volume"
        << "50" << kBufferSize << "50";
    QTest::newRow("CRLF") << true << QByteArray("[General]\r\nLeft=5160\r\nVolume=70\r\n")
                          << "Volume"
                          << "50" << kBufferSize << "70";
    // A key that is present with nothing after "=" gives the empty text, not the default, and the
    // carriage return must not show up as the value.
    QTest::newRow("CRLF, empty value") << true << QByteArray("[General]\r\nVolume=\r\n") << "Volume"
                                       << "50" << kBufferSize << "";
    // The three mark bytes come before the bracket; unless they are skipped, the first line would
    // not be seen as a header.
    QTest::newRow("byte-order mark")
        << true << QByteArray("\xEF\xBB\xBF[General]\nVolume=80\n") << "Volume"
        << "50" << kBufferSize << "80";
    // Sections of the same name are not merged: Top stands in the second [General] only, so the
    // search ends with the default 9.
    QTest::newRow("duplicate sections: the first wins")
        << true << QByteArray("[General]\nVolume=1\n[General]\nVolume=2\nTop=3\n") << "Top"
        << "9" << kBufferSize << "9";
    QTest::newRow("duplicate sections: the first's key")
        << true << QByteArray("[General]\nVolume=1\n[GENERAL]\nVolume=2\n") << "Volume"
        << "50" << kBufferSize << "1";
    QTest::newRow("duplicate keys")
        << true << QByteArray("[General]\nVolume=1\nVOLUME=2\n") << "Volume"
        << "50" << kBufferSize << "1";
    QTest::newRow("key before any section")
        << true << QByteArray("Volume=1\n[General]\nLeft=2\n") << "Volume"
        << "50" << kBufferSize << "50";
    QTest::newRow("key of another section")
        << true << QByteArray("[General]\nLeft=2\n[Other]\nVolume=1\n") << "Volume"
        << "50" << kBufferSize << "50";
    QTest::newRow("no final newline") << true << QByteArray("[General]\nVolume=60") << "Volume"
                                      << "50" << kBufferSize << "60";
    // Without "]" the line opens no section, so the key below it is in none.
    QTest::newRow("header without closing bracket")
        << true << QByteArray("[General\nVolume=60\n") << "Volume"
        << "50" << kBufferSize << "50";
    QTest::newRow("text after the header")
        << true << QByteArray("[General] ; main\nVolume=60\n") << "Volume"
        << "50" << kBufferSize << "60";
    QTest::newRow("line without equals sign")
        << true << QByteArray("[General]\nVolume\n") << "Volume"
        << "50" << kBufferSize << "50";
    // The first "=" divides key from value and later ones are part of the value: Volume==a=b gives
    // "=a=b".
    QTest::newRow("equals sign in the value")
        << true << QByteArray("[General]\nVolume==a=b\n") << "Volume"
        << "50" << kBufferSize << "=a=b";
    QTest::newRow("empty value") << true << QByteArray("[General]\nVolume=\n") << "Volume"
                                 << "50" << kBufferSize << "";
    QTest::newRow("text value") << true << QByteArray("[General]\nVolume=abc\n") << "Volume"
                                << "50" << kBufferSize << "abc";
    QTest::newRow("UTF-8 value") << true << QByteArray("[General]\nName=P\xC3\xADse\xC5\x88\n")
                                 << "Name"
                                 << "" << kBufferSize << QString::fromUtf8("Píseň");
    // 40000 characters are cut to 33001 - 1 = 33000.
    QTest::newRow("40000 characters cut to the buffer")
        << true << "[General]\nVolume=" + QByteArray(40000, 'x') + "\n"
        << "Volume"
        << "50" << kBufferSize << QString(33000, u'x');
    // The longest value that comes back whole: 33000 characters and the one reserved place fill
    // the 33001 exactly.
    QTest::newRow("value that just fits")
        << true << "[General]\nVolume=" + QByteArray(33000, 'x') << "Volume"
        << "50" << kBufferSize << QString(33000, u'x');
    // The default obeys the same limit as a value from the file: a size of 3 leaves two
    // characters, "12".
    QTest::newRow("default cut to the buffer") << false << QByteArray() << "Volume"
                                               << "12345" << 3 << "12";
    // Only the end of the default is trimmed; its leading blank stays.
    QTest::newRow("default loses trailing blanks") << false << QByteArray() << "Volume"
                                                   << " 50  " << kBufferSize << " 50";
    // A size of 1 has no place left for text, and 0 has none at all; both give the empty text even
    // though the key is found.
    QTest::newRow("buffer of one") << true << general << "Volume"
                                   << "50" << 1 << "";
    QTest::newRow("no buffer") << true << general << "Volume"
                               << "50" << 0 << "";
    QTest::newRow("binary garbage") << true << garbage() << "Volume"
                                    << "50" << kBufferSize << "50";
    // The line break after the garbage ends its last line, so that the header begins a line of its
    // own.
    QTest::newRow("binary garbage before the section")
        << true << garbage() + "\n[General]\nVolume=44\n"
        << "Volume"
        << "50" << kBufferSize << "44";
}

void TestProfileFile::read() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, defaultText);
    QFETCH(int, bufferSize);
    QFETCH(QString, expected);
    if (exists) {
        writeFile(path_, file);
    }
    QCOMPARE(getPrivateProfileString(u"General", key, defaultText, bufferSize, path_), expected);
    QCOMPARE(readAll(path_), exists ? file : QByteArray("<unreadable>"));  // reading writes nothing
}

// The writes of a row are applied in order to "before" and must give "after" byte for byte.
void TestProfileFile::write_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QByteArray>("after");

    // A full set with the position; the shorter set below leaves out Left and Top, and those keys
    // must then be neither added nor changed.
    const Writes shutdown = {{"General", "Left", "5160"},
                             {"General", "Top", "3600"},
                             {"General", "OnTop", "0"},
                             {"General", "Repeat", "1"},
                             {"General", "Volume", "50"}};
    const Writes minimized = {
        {"General", "OnTop", "1"}, {"General", "Repeat", "0"}, {"General", "Volume", "30"}};

    QTest::newRow("first run") << false << QByteArray() << shutdown
                               << QByteArray(
                                      "[General]\nLeft=5160\nTop=3600\nOnTop=0\nRepeat=1\n"
                                      "Volume=50\n");
    QTest::newRow("empty file") << true << QByteArray() << Writes{{"General", "Volume", "50"}}
                                << QByteArray("[General]\nVolume=50\n");
    // Replacing changes the value and nothing around it: "Left = 100" keeps its blanks, and Top
    // keeps its CRLF among LF lines. The value reaches to the end of the line, so "; off" and the
    // quotes around 70 go with the old one. Left in [Other] and the missing final line break stay.
    QTest::newRow("second run updates in place, other sections and comments kept")
        << true
        << QByteArray(
               "; Settings\n[Other]\nLeft=1\n\n[General]\n; position in twips\nLeft = 100\n"
               "Top=200\r\nOnTop=1\nRepeat=0 ; off\nVolume=\"70\"\nExtra=x\n\n; more\n[Z]\nk=v")
        << shutdown
        << QByteArray(
               "; Settings\n[Other]\nLeft=1\n\n[General]\n; position in twips\nLeft = 5160\n"
               "Top=3600\r\nOnTop=0\nRepeat=1\nVolume=50\nExtra=x\n\n; more\n[Z]\nk=v");
    QTest::newRow("minimized first run writes no position")
        << false << QByteArray() << minimized
        << QByteArray("[General]\nOnTop=1\nRepeat=0\nVolume=30\n");
    QTest::newRow("minimized shutdown leaves the position alone")
        << true << QByteArray("[General]\nLeft=5160\nTop=3600\nOnTop=0\nRepeat=1\nVolume=50\n")
        << minimized
        << QByteArray("[General]\nLeft=5160\nTop=3600\nOnTop=1\nRepeat=0\nVolume=30\n");
    // Added lines follow the file's own line ends: Top, the blank line, the new header and its key
    // all get CRLF.
    QTest::newRow("CRLF kept for new lines")
        << true << QByteArray("[General]\r\nLeft=1\r\n")
        << Writes{{"General", "Top", "2"}, {"Other", "k", "v"}}
        << QByteArray("[General]\r\nLeft=1\r\nTop=2\r\n\r\n[Other]\r\nk=v\r\n");
    // Both writes land on the same line: the first makes it "  left=-7.5", the second "  left=2".
    // Indent and spelling come from the file, not from the caller.
    QTest::newRow("names matched without regard to case, spelling kept")
        << true << QByteArray("[ general ]\n  left=1\n")
        << Writes{{"General", "Left", "-7.5"}, {"GENERAL", " LEFT ", "2"}}
        << QByteArray("[ general ]\n  left=2\n");
    // The new key follows Left directly, ahead of the trailing comment, so that comments leading
    // up to [Other] stay next to it.
    QTest::newRow("missing key goes after the section's last key")
        << true << QByteArray("[General]\nLeft=1\n; trailing\n\n; about Other\n[Other]\nx=1\n")
        << Writes{{"General", "Volume", "50"}}
        << QByteArray("[General]\nLeft=1\nVolume=50\n; trailing\n\n; about Other\n[Other]\nx=1\n");
    // With no key to follow, the new one goes right under the header and the blank line still
    // parts the sections.
    QTest::newRow("missing key in an empty section")
        << true << QByteArray("[General]\n\n[Other]\nx=1\n") << Writes{{"General", "Left", "1"}}
        << QByteArray("[General]\nLeft=1\n\n[Other]\nx=1\n");
    QTest::newRow("missing section after a blank line")
        << true << QByteArray("[Other]\nx=1\n") << Writes{{"General", "Volume", "50"}}
        << QByteArray("[Other]\nx=1\n\n[General]\nVolume=50\n");
    // The file already ends with a blank line, so no second one is put before the new header.
    QTest::newRow("missing section after a file that ends blank")
        << true << QByteArray("[Other]\nx=1\n\n") << Writes{{"General", "Volume", "50"}}
        << QByteArray("[Other]\nx=1\n\n[General]\nVolume=50\n");
    // The unfinished last line must be ended first; otherwise the file would read "Left=1Top=2".
    QTest::newRow("no final newline, key added")
        << true << QByteArray("[General]\nLeft=1") << Writes{{"General", "Top", "2"}}
        << QByteArray("[General]\nLeft=1\nTop=2\n");
    // Replacing a value adds no line break at the end of a file that had none.
    QTest::newRow("no final newline, value replaced")
        << true << QByteArray("[General]\nLeft=1") << Writes{{"General", "Left", "2"}}
        << QByteArray("[General]\nLeft=2");
    QTest::newRow("no final newline, section added")
        << true << QByteArray("; only a comment") << Writes{{"General", "Left", "2"}}
        << QByteArray("; only a comment\n\n[General]\nLeft=2\n");
    QTest::newRow("byte-order mark kept")
        << true << QByteArray("\xEF\xBB\xBF[General]\nLeft=1\n") << Writes{{"General", "Left", "2"}}
        << QByteArray("\xEF\xBB\xBF[General]\nLeft=2\n");
    // A file holding just the mark counts as empty: the header follows the mark at once, without a
    // blank line.
    QTest::newRow("byte-order mark alone")
        << true << QByteArray("\xEF\xBB\xBF") << Writes{{"General", "Left", "2"}}
        << QByteArray("\xEF\xBB\xBF[General]\nLeft=2\n");
    // Left changes in its first line only. Top goes after the last key of the first [General],
    // which is the second Left=1, and the later section stays as it was.
    QTest::newRow("first of duplicate sections and keys")
        << true << QByteArray("[General]\nLeft=1\nLeft=1\n[General]\nLeft=1\n")
        << Writes{{"General", "Left", "2"}, {"General", "Top", "3"}}
        << QByteArray("[General]\nLeft=2\nLeft=1\nTop=3\n[General]\nLeft=1\n");
    // A key above all headers is not taken for General's, so it stays and a new section is added
    // at the end.
    QTest::newRow("key before any section is not the section's")
        << true << QByteArray("Left=9\n") << Writes{{"General", "Left", "1"}}
        << QByteArray("Left=9\n\n[General]\nLeft=1\n");
    QTest::newRow("comment lookalike is not replaced")
        << true << QByteArray("[General]\n;Left=9\n") << Writes{{"General", "Left", "1"}}
        << QByteArray("[General]\nLeft=1\n;Left=9\n");
    // An empty value keeps the line as "Left="; it does not remove the key.
    QTest::newRow("empty value written")
        << true << QByteArray("[General]\nLeft=1\n") << Writes{{"General", "Left", ""}}
        << QByteArray("[General]\nLeft=\n");
    // The old value is longer than kBufferSize. It must be replaced whole, leaving none of its
    // 40000 characters behind.
    QTest::newRow("long value replaced")
        << true << "[General]\nLeft=" + QByteArray(40000, 'x') + "\nTop=1\n"
        << Writes{{"General", "Left", "1"}} << QByteArray("[General]\nLeft=1\nTop=1\n");
    QTest::newRow("UTF-8 value") << false << QByteArray()
                                 << Writes{{"General", "Name", QString::fromUtf8("Píseň")}}
                                 << QByteArray("[General]\nName=P\xC3\xADse\xC5\x88\n");
}

// The same writes done one by one through files, and in one batch, must give the same bytes.
void TestProfileFile::write() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, before);
    QFETCH(Writes, writes);
    QFETCH(QByteArray, after);

    if (exists) {
        writeFile(path_, before);
    }
    // Each call goes through the file, so a later write has to find the lines that the earlier
    // ones left on disk.
    for (const Write& w : writes) {
        QVERIFY(writePrivateProfileString(w.section, w.key, w.value, path_));
    }
    QCOMPARE(readAll(path_), after);

    // A second file, because the batch must start from the same "before" bytes and path_ has
    // already been changed.
    const QString batchPath = dir_->filePath("batch.ini");
    if (exists) {
        writeFile(batchPath, before);
    }
    ProfileFile batch = ProfileFile::load(batchPath);
    for (const Write& w : writes) {
        QVERIFY(batch.setValue(w.section, w.key, w.value));
        // Read back from memory before any save. The default "<missing>" tells a lost key from one
        // written with an empty value.
        QCOMPARE(batch.value(w.section, w.key, u"<missing>", kBufferSize), w.value.trimmed());
    }
    // Checked before saving as well as after, which shows whether a difference arises in the
    // editing or in the file's writing.
    QCOMPARE(batch.contents(), after);
    QVERIFY(batch.save());
    QCOMPARE(readAll(batchPath), after);
}

// Bytes that make no sense as settings must survive two writes: the first adds the section behind
// them, the second replaces the value there.
void TestProfileFile::writeKeepsGarbage() {
    const QByteArray junk = garbage();
    writeFile(path_, junk);
    QVERIFY(writePrivateProfileString(u"General", u"Volume", u"50", path_));
    // Just the beginning is compared, since line breaks and the new section follow the garbage.
    QVERIFY(readAll(path_).startsWith(junk));
    QCOMPARE(getPrivateProfileString(u"General", u"Volume", u"", kBufferSize, path_), "50");
    QVERIFY(writePrivateProfileString(u"General", u"Volume", u"60", path_));
    QCOMPARE(getPrivateProfileString(u"General", u"Volume", u"", kBufferSize, path_), "60");
    QVERIFY(readAll(path_).startsWith(junk));
}

// Each row holds a name or value that, once written, would read back as something else or break
// the line structure.
void TestProfileFile::refusedWrite_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written out, this value would end its line and open a section [Other] that nobody asked for.
    QTest::newRow("line break in the value") << "General"
                                             << "Left"
                                             << "1\n[Other]";
    QTest::newRow("carriage return in the value") << "General"
                                                  << "Left"
                                                  << "1\r";
    QTest::newRow("line break in the key") << "General"
                                           << "Le\nft"
                                           << "1";
    QTest::newRow("line break in the section") << "Gen\neral"
                                               << "Left"
                                               << "1";
    // "[Gen]eral]" would read back as section Gen, since text after the first closing bracket is
    // ignored.
    QTest::newRow("bracket in the section") << "Gen]eral"
                                            << "Left"
                                            << "1";
    // "Le=ft=1" would read back as key Le with the value "ft=1".
    QTest::newRow("equals sign in the key") << "General"
                                            << "Le=ft"
                                            << "1";
    // The leading blank does not hide the semicolon: names are trimmed, so the line would be a
    // comment.
    QTest::newRow("key that reads as a comment") << "General"
                                                 << " ;Left"
                                                 << "1";
    QTest::newRow("key that reads as a header") << "General"
                                                << "[Left]"
                                                << "1";
}

void TestProfileFile::refusedWrite() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QByteArray before("[General]\nLeft=5\n");
    writeFile(path_, before);
    // A refusal must leave an existing file untouched, and below it must not create a missing one
    // either.
    QVERIFY(!writePrivateProfileString(section, key, value, path_));
    QCOMPARE(readAll(path_), before);
    QVERIFY(!writePrivateProfileString(section, key, value, dir_->filePath("new.ini")));
    QVERIFY(!QFile::exists(dir_->filePath("new.ini")));
}

// The bound itself is still accepted: kMaxFileSize bytes are read and written, one more is refused
// both ways.
void TestProfileFile::sizeBound_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("taken");
    QTest::newRow("at the bound") << ProfileFile::kMaxFileSize << true;
    QTest::newRow("one byte over") << ProfileFile::kMaxFileSize + 1 << false;
}

void TestProfileFile::sizeBound() {
    QFETCH(qint64, size);
    QFETCH(bool, taken);
    const QByteArray head("[General]\nVolume=70\n");
    // Padded with line breaks to exactly the wanted size. The settings at the head are well
    // formed, so size alone decides the result.
    const QByteArray file = head + QByteArray(size - head.size(), '\n');
    writeFile(path_, file);
    // A file over the bound reads as if the key were missing, which gives the default 50 instead
    // of 70.
    QCOMPARE(getPrivateProfileString(u"General", u"Volume", u"50", kBufferSize, path_),
             taken ? "70" : "50");
    // A file too large to be a profile is never replaced.
    QCOMPARE(writePrivateProfileString(u"General", u"Volume", u"60", path_), taken);
    // 70 and 60 are equally long, so the rewritten file is still exactly at the bound; the padding
    // after the head must be unchanged.
    QCOMPARE(readAll(path_), taken ? "[General]\nVolume=60\n" + file.mid(head.size()) : file);
}

void TestProfileFile::failedSaveLoggedOnce() {
    writeFile(path_, "[General]\nVolume=70\n");
    setWritable(path_, false);
    // Gives the permissions back even when a check returns early; without write permission on the
    // folder, the files in it could not be deleted afterwards.
    const auto cleanup = qScopeGuard([this] { setWritable(path_, true); });
    // Loads a new ProfileFile each time, so the memory of an earlier failure cannot sit in the
    // object: it has to outlast it for the second failure to stay silent.
    const auto save = [this](const QString& volume) {
        ProfileFile file = ProfileFile::load(path_);
        return file.setValue(u"General", u"Volume", volume) && file.save();
    };
    const WarningLog log;
    QVERIFY(!save(QStringLiteral("60")));
    QVERIFY(!save(QStringLiteral("50")));
    // Two failed saves in a row give one line.
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().at(0).startsWith(QStringLiteral("melodeck.settings: ")),
             qPrintable(log.lines().at(0)));
    QVERIFY2(log.lines().at(0).contains(path_), qPrintable(log.lines().at(0)));
    // A save that works again ends the run of failures; the next failure is told again.
    setWritable(path_, true);
    // This success has to come between the failures; without it the next one would count as part
    // of the same run and add no line.
    QVERIFY(save(QStringLiteral("40")));
    setWritable(path_, false);
    QVERIFY(!save(QStringLiteral("30")));
    // The count goes on from the first failure: one line for each of the two runs.
    QCOMPARE(log.lines().size(), 2);
    // The last successful save stands: 40, with no trace of the refused 30.
    QCOMPARE(readAll(path_), QByteArray("[General]\nVolume=40\n"));
}

void TestProfileFile::refusedFileLoggedOnce() {
    // A folder takes the place of the settings file, so the path exists but is not a regular file.
    QVERIFY(QDir().mkdir(path_));
    const WarningLog log;
    // Three rounds, each with a load and a save that could warn, must together give one line.
    for (int load = 0; load < 3; ++load) {
        ProfileFile file = ProfileFile::load(path_);
        // Setting a value still works, as it changes memory only; the refusal shows when saving.
        QVERIFY(file.setValue(u"General", u"Volume", u"60"));
        QVERIFY(!file.save());
    }
    QCOMPARE(log.lines().size(), 1);
    QVERIFY2(log.lines().at(0).contains(path_ + QStringLiteral(" (not a regular file)")),
             qPrintable(log.lines().at(0)));
}

QTEST_GUILESS_MAIN(TestProfileFile)
#include "tst_profilefile.moc"
