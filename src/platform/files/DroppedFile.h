#pragma once

#include <QString>

class QMimeData;

namespace platform {

// The file a drop offers, as a file manager sends it: the first URL of a text/uri-list,
// when it names an existing regular file on this machine (file: with no host or this
// host, percent-escapes decoded to the name's bytes, see localPathOf). Empty for anything else
// (text, remote URLs, folders, devices and FIFOs, missing files), which the window then refuses.
QString droppedLocalFile(const QMimeData& data);

}  // namespace platform
