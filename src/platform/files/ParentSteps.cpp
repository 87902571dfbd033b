/*
 * Finds the last ".." of an absolute path, lets realpath resolve everything up to it, and appends
 * the remaining names untouched. A link after the last ".." therefore stays a link.
 */
#include "platform/files/ParentSteps.h"

#include <QByteArray>
#include <QList>
#include <climits>
#include <cstdlib>

#include "platform/media/NativePath.h"

namespace platform {

QString withParentStepsResolved(const QString& path) {
    const QByteArray bytes = nativePath(path);
    if (!bytes.startsWith('/'))
        return path;
    const QList<QByteArray> steps = bytes.split('/');
    qsizetype lastParent = -1;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (steps[i] == "..")
            lastParent = i;
    }
    if (lastParent < 0)
        return path;
    const QByteArray folder = steps.mid(0, lastParent + 1).join('/');
    char real[PATH_MAX];
    if (::realpath(folder.constData(), real) == nullptr)
        return path;
    QByteArray resolved(real);
    // With "/m/link" leading to "/x/sub", "/m/link/../a.mp3" resolves "/m/link/.." to "/x" and
    // gives "/x/a.mp3".
    for (qsizetype i = lastParent + 1; i < steps.size(); ++i) {
        if (!resolved.endsWith('/'))
            resolved += '/';
        resolved += steps[i];
    }
    return pathFromNative(resolved);
}

}  // namespace platform
