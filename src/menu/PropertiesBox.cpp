#include "menu/PropertiesBox.h"
#include "core/AppTitle.h"
#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "mainwindow/TrackInfo.h"
#include "platform/MessageBox.h"
#include "platform/media/MediaPlayer.h"

namespace menu {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

QString FilePropertiesText(const platform::MediaPlayer& player) {
    // Attributes that do not become readable in time are read as they are (empty), so the
    // box still shows the file's path.
    mainwindow::waitForAttributes(player);
    const auto item = [&player](const char* name) {
        return player.getItemInfo(QLatin1String(name));
    };
    return propertiesText({item("Bitrate"), player.durationString(), item("Author"), item("Title"),
                           item("Album"), item("Description"), item("Genre"), item("WM/Year"),
                           player.url()});
}

QString propertiesText(const FileProperties& p) {
    QString text = QStringLiteral("Přehrávání: ") + mainwindow::bitrateText(p.bitrate) + kLineBreak;
    text += QStringLiteral("Délka skladby: ") + p.duration + kLineBreak;
    const std::pair<QString, const QString&> tags[] = {
        {QStringLiteral("Interpret: "), p.author}, {QStringLiteral("Skladba: "), p.title},
        {QStringLiteral("Album: "), p.album},      {QStringLiteral("Komentář: "), p.description},
        {QStringLiteral("Žánr: "), p.genre},       {QStringLiteral("Rok: "), p.year},
    };
    // Only a tag of no characters is left out; one of spaces is shown.
    for (const auto& [label, value] : tags) {
        if (!value.isEmpty())
            text += label + value + kLineBreak;
    }
    text += kLineBreak + QStringLiteral("URL: ") + p.url;
    return text;
}

QString filePropertiesCaption() {
    return core::kAppTitle + QStringLiteral(" - vlastnosti souboru MP3");
}

void showFileProperties(core::Program& program) {
    auto& player = program.frmPlayer();
    const QString text = FilePropertiesText(player.WMP);
    platform::messageBox(&player, text, platform::MbInformation, filePropertiesCaption());
}

}  // namespace menu
