#pragma once

#include <QList>
#include <QString>

namespace platform {

// A folder the open dialog offers beside the list: the home folder, the root and the media
// mounted under /media and /run/media.
struct Place {
    QString name;
    QString path;  // in the lossless form of pathFromNative
};

QList<Place> dialogPlaces(const QString& home);

}  // namespace platform
