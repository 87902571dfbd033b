// Saves settings the way the player does (load, set each key, save), for the tests of copies
// saving at once and of a copy killed while it saves:
//   profile_saver PATH SET N      waits for a line on stdin, then saves SET N times
//   profile_saver PATH SET loop   saves SET and the other set in turn until it is killed
// It prints "ready" when it is about to start.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SaverSettings.h"
#include "platform/settings/ProfileFile.h"

namespace {

bool save(const QString& path, const QString& set) {
    platform::ProfileFile file = platform::ProfileFile::load(path);
    for (const auto& [key, value] : saverSettings(set)) {
        if (!file.setValue(u"General", key, value)) {
            return false;
        }
    }
    return file.save();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: profile_saver PATH SET N|loop\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString set = QString::fromLatin1(argv[2]);
    std::puts("ready");
    std::fflush(stdout);
    if (std::strcmp(argv[3], "loop") != 0) {
        char line[16];
        if (std::fgets(line, sizeof line, stdin) == nullptr) {
            return 2;
        }
        for (int times = std::atoi(argv[3]); times > 0; --times) {
            if (!save(path, set)) {
                return 1;
            }
        }
        return 0;
    }
    const QString other = set == QLatin1String("a") ? QStringLiteral("b") : QStringLiteral("a");
    for (;;) {
        if (!save(path, set) || !save(path, other)) {
            return 1;
        }
    }
}
