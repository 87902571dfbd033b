/*
 * Turns the model's current track into a text of labelled lines and shows it in an information
 * box. The track's fields first go into a FileProperties, so the layout in propertiesText works on
 * plain strings alone.
 */
#include "menu/PropertiesBox.h"

#include "menu/MenuView.h"
#include "platform/controls/MessageBox.h"
#include "platform/media/NativePath.h"
#include "player/AppTitle.h"
#include "player/PlayerModel.h"

namespace menu {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

}  // namespace

// The values are matched to FileProperties by position alone: as its fields are all QString, two
// swapped here could still compile and appear under each other's label.
QString FilePropertiesText(const player::TrackRecord& t) {
    return propertiesText({t.bitrate, t.durationText, t.author, t.title, t.album, t.description,
                           t.genre, t.year, platform::displayPath(t.path)});
}

QString propertiesText(const FileProperties& p) {
    QString text = QStringLiteral("Přehrávání: ") + player::bitrateText(p.bitrate) + kLineBreak;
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
    // Whatever line came before already ended in a break, so this one makes an empty line above
    // the URL.
    text += kLineBreak + QStringLiteral("URL: ") + p.url;
    return text;
}

QString filePropertiesCaption() {
    return player::kAppTitle + QStringLiteral(" - vlastnosti souboru MP3");
}

void showFileProperties(MenuView& view) {
    platform::messageBox(view.boxOwner, FilePropertiesText(view.model.track()),
                         platform::MbInformation, filePropertiesCaption());
}

}  // namespace menu
