#pragma once

#include <QString>

namespace player {
struct TrackRecord;
}

namespace menu {

class MenuView;

// What the properties text is made of, as the player reports it.
struct FileProperties {
    QString bitrate;
    QString duration;
    QString author;
    QString title;
    QString album;
    QString description;
    QString genre;
    QString year;
    QString url;
};

// The properties of the loaded file, line by line with CR LF between the lines.
QString FilePropertiesText(const player::TrackRecord& track);
QString propertiesText(const FileProperties& properties);
QString filePropertiesCaption();
void showFileProperties(MenuView& view);

}  // namespace menu
