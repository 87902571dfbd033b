#pragma once

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

#include "platform/filedialog/ListedEntry.h"

namespace platform {

// The entries of a folder, named by its bytes, except "." and "..". A link is listed as what
// it points to; one that points nowhere as a broken link. Empty when the folder cannot be
// read. `stop` is asked between entries: when it says so the reading ends with what it has.
// `progress`, when given, is told of the entries read so far after every `progressEvery`.
std::optional<std::vector<ListedEntry>> readFolder(
    const QByteArray& folder, const std::function<bool()>& stop = {},
    const std::function<void(const std::vector<ListedEntry>&)>& progress = {},
    std::size_t progressEvery = 4096);

}  // namespace platform
