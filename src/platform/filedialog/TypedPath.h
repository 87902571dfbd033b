#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// Finds the entry of `folder` shown as `shown` (undecodable bytes as U+FFFD): its name, in
// the lossless form of pathFromNative.
using ShownNameLookup =
    std::function<std::optional<QString>(const QString& folder, const QString& shown)>;

// The path that the text typed in the dialog's name field names: a name or a relative path
// from `folder`, a full path, or one from the home folder ("~", "~/..."). "." and ".." are
// resolved as written ("..", above the root, is the root). A part of the text with a
// replacement character, as the dialog shows names that are not UTF-8, stands for the entry
// shown so (found by `lookup`) when there is one. Paths, in and out, are in the lossless form
// of pathFromNative.
QString typedPath(const QString& typed, const QString& folder, const QString& home,
                  const ShownNameLookup& lookup);

// The entry of a folder on the disk whose shown name is `shown`; an exact name first.
std::optional<QString> findShownName(const QString& folder, const QString& shown);

}  // namespace platform
