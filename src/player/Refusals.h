#pragma once

#include <QString>

namespace player {

// Why a file is not opened.
enum class Refusal {
    Ending,      // the player is ending
    Busy,        // a dialog or a box of the player waits for the user
    NotLocal,    // a request named no local file (a URI of another scheme, a host elsewhere)
    TooLong,     // longer than any file's path can be
    NotMp3,      // read, and not an MP3 file
    Missing,     // no such file
    NotRegular,  // a folder, a pipe, a device
    Unreadable,  // a regular file that cannot be read
};

// What the user and a caller are told, in the interface's language: every refusal's text is
// here and only here.
QString refusalText(Refusal why);
// Whether the refusal is about the file itself, so that the message names it.
bool refusalOfFile(Refusal why);

}  // namespace player
