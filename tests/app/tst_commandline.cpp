// The program's arguments: which file is opened, and what is printed instead of starting.
#include <QTest>

#include "adaptors/CommandLine.h"

using adaptors::CommandLine;

// The parser gets the arguments and the current folder as plain values, so these tests need
// neither real files nor a process of their own. What to do, which file to open and what to print
// all come back in one result.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void arguments_data();
    void arguments();
    void texts();
    void newInstance();
};

// Actions are stored as int to keep the column a plain type. Rows that print or fail expect an
// empty file, even when a file name was given.
void CommandLineTest::arguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");

    // Without an argument the file stays empty; the folder alone is not put in its place.
    QTest::newRow("bare") << QStringList{} << int(CommandLine::Run) << QString();
    QTest::newRow("absolute") << QStringList{"/music/a.mp3"} << int(CommandLine::Run)
                              << "/music/a.mp3";
    // Joined to the folder that arguments() passes in, here /home/u.
    QTest::newRow("relative") << QStringList{"a.mp3"} << int(CommandLine::Run) << "/home/u/a.mp3";
    // The steps are the file system's to take (through the folder a link leads to).
    QTest::newRow("dot-dot kept") << QStringList{"../x/./a.mp3"} << int(CommandLine::Run)
                                  << "/home/u/../x/./a.mp3";
    QTest::newRow("absolute dot-dot kept")
        << QStringList{"/a/link/../b.mp3"} << int(CommandLine::Run) << "/a/link/../b.mp3";
    QTest::newRow("several: the first")
        << QStringList{"b.mp3", "c.mp3"} << int(CommandLine::Run) << "/home/u/b.mp3";
    QTest::newRow("newline in the name")
        << QStringList{"a\nb.mp3"} << int(CommandLine::Run) << "/home/u/a\nb.mp3";
    QTest::newRow("a lone dash is a name")
        << QStringList{"-"} << int(CommandLine::Run) << "/home/u/-";
    // The double dash ends the options, so what follows is a file name even if it looks like an
    // option.
    QTest::newRow("after --") << QStringList{"--", "--help"} << int(CommandLine::Run)
                              << "/home/u/--help";
    QTest::newRow("--help") << QStringList{"--help"} << int(CommandLine::Print) << QString();
    // Options are recognised after a file name too, and the file is then dropped.
    QTest::newRow("-h after a file")
        << QStringList{"a.mp3", "-h"} << int(CommandLine::Print) << QString();
    QTest::newRow("--version") << QStringList{"--version"} << int(CommandLine::Print) << QString();
    QTest::newRow("-v") << QStringList{"-v"} << int(CommandLine::Print) << QString();
    QTest::newRow("unknown long") << QStringList{"--play"} << int(CommandLine::Fail) << QString();
    QTest::newRow("unknown short")
        << QStringList{"-x", "a.mp3"} << int(CommandLine::Fail) << QString();
    // Qt's application classes would accept this one; the program's own parser rejects it as
    // unknown.
    QTest::newRow("Qt's own option")
        << QStringList{"-platform", "xcb"} << int(CommandLine::Fail) << QString();
}

void CommandLineTest::arguments() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    const CommandLine command = adaptors::parseCommandLine(arguments, QStringLiteral("/home/u"));
    QCOMPARE(int(command.action), action);
    QCOMPARE(command.file, file);
    // Running and printing both give 0; only a rejected command line gives 2.
    QCOMPARE(command.exitCode(), action == CommandLine::Fail ? 2 : 0);
}

void CommandLineTest::texts() {
    const QString folder = QStringLiteral("/home/u");
    const CommandLine help = adaptors::parseCommandLine({QStringLiteral("--help")}, folder);
    QVERIFY(help.text.startsWith(QStringLiteral("Použití: melodeck")));
    QVERIFY(help.text.contains(QStringLiteral("--version")));
    QCOMPARE(adaptors::parseCommandLine({QStringLiteral("--version")}, folder).text,
             QStringLiteral("Melodeck MP3 Player 0.0.7\n"));

    // One line, whatever the option holds.
    const CommandLine error = adaptors::parseCommandLine({QStringLiteral("--a\nb")}, folder);
    // The line break inside the option is replaced by "?", so "--a\nb" is reported as "--a?b" and
    // the only LF left is the closing one.
    QCOMPARE(error.text.count(u'\n'), 1);
    QVERIFY(error.text.endsWith(u'\n'));
    QVERIFY(error.text.contains(QStringLiteral("--a?b")));
}

// The switch may stand between file names without counting as one: the first name is still opened.
// After "--" the same word is a file name and the switch stays off.
void CommandLineTest::newInstance() {
    const QString folder = QStringLiteral("/home/u");
    const CommandLine own =
        adaptors::parseCommandLine({"a.mp3", "--new-instance", "b.mp3"}, folder);
    QCOMPARE(int(own.action), int(CommandLine::Run));
    QVERIFY(own.newInstance);
    QCOMPARE(own.file, QStringLiteral("/home/u/a.mp3"));
    QVERIFY(!adaptors::parseCommandLine({"a.mp3"}, folder).newInstance);
    const CommandLine named = adaptors::parseCommandLine({"--", "--new-instance"}, folder);
    QVERIFY(!named.newInstance);
    QCOMPARE(named.file, QStringLiteral("/home/u/--new-instance"));
    QVERIFY(adaptors::parseCommandLine({QStringLiteral("--help")}, folder)
                .text.contains(QStringLiteral("--new-instance")));
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
