/*
 * Checks which path the settings file MP3.ini gets: beside the program, or in a melodeck folder
 * under the user's configuration folder. The table and the installed-copy case describe a machine
 * through hand-filled SettingsLocationFacts and compare what settingsFilePathFor() makes of them,
 * so root's view can be tested by an ordinary user. The last case calls settingsFilePath(), which
 * is given no facts, and so depends on where the test executable really lies.
 */
#include <QCoreApplication>
#include <QTest>

#include "platform/settings/SettingsLocation.h"

using platform::joinFolderAndFile;
using platform::settingsFilePathFor;
using platform::SettingsLocationFacts;

class TestSettingsLocation : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void installedCopy();
    void programFolderOfTheTest();
};

// Each row streams its values in the order of the columns. Together the rows fix the precedence: a
// file already beside the program wins, then a writable program folder outside the system ones,
// then an absolute xdgConfigHome, then .config under home.
void TestSettingsLocation::rule_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QString>("xdgConfigHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");

    QTest::newRow("writable program folder") << "/opt/melodeck" << true << false << "/cfg"
                                             << "/home/u"
                                             << "/opt/melodeck/MP3.ini";
    QTest::newRow("read-only folder that holds the file")
        << "/opt/melodeck" << false << true << "/cfg"
        << "/home/u"
        << "/opt/melodeck/MP3.ini";
    // Putting a separator between folder and name every time would give "//MP3.ini" here.
    QTest::newRow("root folder, no doubled separator") << "/" << true << false << ""
                                                       << "/home/u"
                                                       << "/MP3.ini";
    QTest::newRow("folder ending with a separator") << "/opt/melodeck/" << true << false << ""
                                                    << "/home/u"
                                                    << "/opt/melodeck/MP3.ini";
    QTest::newRow("installed: configuration folder")
        << "/usr/bin" << false << false << "/home/u/cfg"
        << "/home/u"
        << "/home/u/cfg/melodeck/MP3.ini";
    QTest::newRow("configuration folder ending with a separator")
        << "/usr/bin" << false << false << "/cfg/"
        << "/home/u"
        << "/cfg/melodeck/MP3.ini";
    // An empty string stands for the unset variable.
    QTest::newRow("variable unset") << "/usr/bin" << false << false << ""
                                    << "/home/u"
                                    << "/home/u/.config/melodeck/MP3.ini";
    // A relative path would change its meaning with the working directory; the XDG rules, too,
    // have it ignored.
    QTest::newRow("relative variable ignored") << "/usr/bin" << false << false << "cfg"
                                               << "/home/u"
                                               << "/home/u/.config/melodeck/MP3.ini";
    // Root may write into /usr, but the settings do not belong there.
    QTest::newRow("writable /usr/bin: configuration folder")
        << "/usr/bin" << true << false << "/cfg"
        << "/root"
        << "/cfg/melodeck/MP3.ini";
    // The separator at the end must not keep the folder from being recognised as a system one.
    QTest::newRow("writable /usr/local/bin: configuration folder")
        << "/usr/local/bin/" << true << false << "/cfg"
        << "/root"
        << "/cfg/melodeck/MP3.ini";
    QTest::newRow("/usr/bin that holds the file") << "/usr/bin" << false << true << "/cfg"
                                                  << "/home/u"
                                                  << "/usr/bin/MP3.ini";
    // The path ends in /usr/bin but is another folder, so comparing only the ending would wrongly
    // send the file to /cfg.
    QTest::newRow("a folder only named like it") << "/home/u/usr/bin" << true << false << "/cfg"
                                                 << "/home/u"
                                                 << "/home/u/usr/bin/MP3.ini";
    QTest::newRow("home is the root folder") << "/usr/bin" << false << false << ""
                                             << "/"
                                             << "/.config/melodeck/MP3.ini";
}

void TestSettingsLocation::rule() {
    QFETCH(QString, programFolder);
    QFETCH(bool, writable);
    QFETCH(bool, fileThere);
    QFETCH(QString, xdgConfigHome);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // The values go by position: writable and fileThere are both bool, and swapping them would
    // still compile.
    const SettingsLocationFacts facts{programFolder, writable, fileThere, xdgConfigHome, home};
    QCOMPARE(settingsFilePathFor(facts), expected);
}

void TestSettingsLocation::installedCopy() {
    // Run by root, an installed copy may write to /usr/bin; the settings still go to the
    // user's folder, unless a file is already kept beside the program.
    SettingsLocationFacts facts{"/usr/bin", true, false, "/root/cfg", "/root", true};
    QCOMPARE(settingsFilePathFor(facts), QStringLiteral("/root/cfg/melodeck/MP3.ini"));
    // Only this fact changes between the two checks, so it alone moves the path.
    facts.fileInProgramFolder = true;
    QCOMPARE(settingsFilePathFor(facts), QStringLiteral("/usr/bin/MP3.ini"));
}

void TestSettingsLocation::programFolderOfTheTest() {
    // The build folder is writable, so the file belongs beside the executable.
    QCOMPARE(platform::settingsFilePath(),
             joinFolderAndFile(QCoreApplication::applicationDirPath(), "MP3.ini"));
}

QTEST_GUILESS_MAIN(TestSettingsLocation)
#include "tst_settingslocation.moc"
