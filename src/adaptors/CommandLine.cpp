#include "adaptors/CommandLine.h"

#include "player/AppTitle.h"

namespace adaptors {

namespace {

const QString kHelp = QStringLiteral(
    "Použití: melodeck [VOLBA] [SOUBOR]\n"
    "Malý přehrávač souborů MP3. Zadaný SOUBOR se hned začne přehrávat.\n"
    "Když už přehrávač běží, SOUBOR se otevře v něm a jeho okno se ukáže.\n"
    "\n"
    "Volby:\n"
    "  -h, --help          vypíše tuto nápovědu a skončí\n"
    "  -v, --version       vypíše verzi programu a skončí\n"
    "      --new-instance  spustí další přehrávač, i když už jeden běží\n");

// The option as it can stand on one line of the error message.
QString printable(QString text) {
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u'?';
    }
    return text;
}

// The name as seen from the current folder. Nothing is cut from it as text: "link/../a.mp3"
// is the kernel's to resolve, through the folder the link leads to.
QString absolutePath(const QString& currentFolder, const QString& name) {
    if (name.startsWith(u'/') || currentFolder.isEmpty())
        return name;
    return currentFolder.endsWith(u'/') ? currentFolder + name : currentFolder + u'/' + name;
}

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments, const QString& currentFolder) {
    CommandLine result;
    bool optionsEnded = false;
    for (const QString& argument : arguments) {
        // A lone "-" counts as a file name, and so does "-x.mp3" once "--" has been read.
        const bool isOption = !optionsEnded && argument.size() > 1 && argument.startsWith(u'-');
        if (!isOption) {
            // Later names are skipped, but the loop goes on, so options after them still count.
            if (result.file.isNull())
                result.file = absolutePath(currentFolder, argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--new-instance")) {
            result.newInstance = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            return {CommandLine::Print, kHelp, {}};
        } else if (argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            return {CommandLine::Print, player::kAppTitle + u'\n', {}};
        } else {
            // Options are matched whole, so "-hv" ends here too.
            return {CommandLine::Fail,
                    QStringLiteral("melodeck: neznámá volba „%1“ (nápověda: melodeck --help)\n")
                        .arg(printable(argument)),
                    {}};
        }
    }
    return result;
}

}  // namespace adaptors
