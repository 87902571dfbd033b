#pragma once

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

#include "platform/filedialog/ListedEntry.h"

namespace platform {

// The entries of a folder, named by its bytes, except "." and ".." and the hidden ones (a
// leading dot). A link is listed as what it points to; one that points nowhere as a file.
// Empty when the folder cannot be read. `stop` is asked between entries: when it says so the
// reading ends with what it has.
std::optional<std::vector<ListedEntry>> readFolder(const QByteArray& folder,
                                                   const std::function<bool()>& stop = {});

}  // namespace platform
