#pragma once

#include <string>
#include <string_view>

namespace platform {

// Text of old 8-bit tags (ID3v1, ID3v2 frames marked ISO-8859-1): kept as it is when it is
// valid UTF-8, otherwise read as Windows-1250, the code page such tags were written in here.
// Returns UTF-8; the bytes end at the first NUL.
std::string decodeLegacyText(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

}  // namespace platform
