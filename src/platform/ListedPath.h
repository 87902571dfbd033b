#pragma once

#include <QString>

namespace platform {

// The path of the file that Qt's file views (the file dialog) show as `listed`. Qt decodes a
// file name that is not UTF-8 with replacement characters, so the name it gives back opens
// nothing; each such part of the path is matched against the names its folder really holds,
// decoded as Qt decodes them, and the first one that matches gives its bytes (in the form of
// pathFromNative). A path that exists as given, or that nothing matches, is returned as given.
QString pathOfListedFile(const QString& listed);

}  // namespace platform
