#pragma once

#include <QString>

namespace platform {
class MediaPlayer;
}
namespace core {
class Program;
}

namespace menu {

// The properties of the loaded file, line by line with CR LF between the lines.
QString FilePropertiesText(const platform::MediaPlayer& player);
void showFileProperties(core::Program& program);

QString aboutText();
QString aboutCaption();
void showAbout(core::Program& program);

}  // namespace menu
