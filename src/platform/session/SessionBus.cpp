#include "platform/session/SessionBus.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace platform {

namespace {

// libdbus's "disabled:" transport names no bus: connecting to it only fails, after the
// toolkit has started its bus thread for the attempt.
bool onlyDisabledTransports(const QByteArray& address) {
    for (const QByteArray& entry : address.split(';')) {
        if (!entry.trimmed().isEmpty() && !entry.trimmed().startsWith("disabled:"))
            return false;
    }
    return true;
}

}  // namespace

bool sessionHasBus() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return !onlyDisabledTransports(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace platform
