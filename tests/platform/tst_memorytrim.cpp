// Releasing the pages a passing piece of work left resident drops only what can be read
// back from the files: written pages, whatever their protection now, keep what was written.
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include "platform/desktop/MemoryTrim.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

class MemoryTrimTest : public QObject {
    Q_OBJECT

    // Where the path of a mapping in `folder` starts on its line of /proc/self/maps.
    static size_t pathColumn(const std::string& folder) {
        const std::string probe = folder + "/probe";
        const int fd = open(probe.c_str(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || write(fd, "p", 1) != 1)
            return 0;
        void* mapped = mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
        close(fd);
        size_t column = 0;
        std::FILE* maps = std::fopen("/proc/self/maps", "re");
        char line[4096];
        while (maps && std::fgets(line, sizeof line, maps)) {
            if (const char* at = std::strstr(line, probe.c_str()))
                column = static_cast<size_t>(at - line);
        }
        if (maps)
            std::fclose(maps);
        munmap(mapped, 1);
        unlink(probe.c_str());
        return column;
    }

private slots:
    void filePagesReadBackAndWrittenPagesKept() {
        const QByteArray original(3 * 4096, 'f');
        QTemporaryFile file;
        QVERIFY(file.open());
        QCOMPARE(file.write(original), original.size());
        QVERIFY(file.flush());
        const size_t size = static_cast<size_t>(original.size());

        // As a library's code: read-only, never written.
        auto* code = static_cast<char*>(
            mmap(nullptr, size, PROT_READ, MAP_PRIVATE, static_cast<int>(file.handle()), 0));
        QVERIFY(code != MAP_FAILED);
        // As a library's relocated data: written while writable, then made read-only.
        auto* relocated = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE, static_cast<int>(file.handle()), 0));
        QVERIFY(relocated != MAP_FAILED);
        relocated[0] = 'r';
        relocated[size - 1] = 'r';
        QVERIFY(mprotect(relocated, size, PROT_READ) == 0);
        QCOMPARE(code[4096], 'f');

        // The heap and the program's own objects go on as they were.
        auto kept = std::make_unique<std::string>(100000, 'h');
        platform::releaseIdlePages();

        QCOMPARE(QByteArray(code, static_cast<qsizetype>(size)), original);
        QCOMPARE(relocated[0], 'r');
        QCOMPARE(relocated[1], 'f');
        QCOMPARE(relocated[size - 1], 'r');
        QCOMPARE(*kept, std::string(100000, 'h'));
        QCOMPARE(QString::number(42.5), QStringLiteral("42.5"));  // into Qt's code and data
        munmap(code, size);
        munmap(relocated, size);
    }

    // A mapped file whose path is longer than one read of a line: the rest of the path,
    // made to look like the line of a written page, must not be taken for a mapping.
    void longPathIsNotReadAsMappings() {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        auto* written = static_cast<char*>(
            mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        QVERIFY(written != MAP_FAILED);
        written[0] = 'w';

        // Folders up to a name of spaces around where the line is cut, followed by a line
        // that names the written page.
        char fake[64];
        const auto begin = reinterpret_cast<std::uintptr_t>(written);
        std::snprintf(fake, sizeof fake, "%" PRIxPTR "-%" PRIxPTR " r--p 00000000 00:00 1", begin,
                      begin + page);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const std::string basePath = base.path().toStdString();
        const size_t column = pathColumn(basePath);
        QVERIFY(column > 0);
        const size_t cut = 4095 - column;
        std::vector<std::string> names;
        size_t length = basePath.size();
        while (length + 1 + 200 + 50 < cut - 100) {
            names.emplace_back(200, 'd');
            length += 201;
        }
        names.emplace_back(cut - 100 - length - 2, 'd');
        const std::string fileName = std::string(200, ' ') + fake;
        std::vector<int> folders{open(basePath.c_str(), O_DIRECTORY)};
        // The path is too long for QTemporaryDir to remove.
        const auto removeFolders = qScopeGuard([&] {
            unlinkat(folders.back(), fileName.c_str(), 0);
            for (size_t i = folders.size() - 1; i > 0; --i) {
                close(folders[i]);
                unlinkat(folders[i - 1], names[i - 1].c_str(), AT_REMOVEDIR);
            }
            close(folders[0]);
        });
        for (const auto& name : names) {
            QVERIFY(mkdirat(folders.back(), name.c_str(), 0700) == 0);
            folders.push_back(openat(folders.back(), name.c_str(), O_DIRECTORY));
            QVERIFY(folders.back() >= 0);
        }
        const int fd = openat(folders.back(), fileName.c_str(), O_RDWR | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(write(fd, "f", 1), 1);
        void* mapped = mmap(nullptr, 1, PROT_READ, MAP_PRIVATE, fd, 0);
        QVERIFY(mapped != MAP_FAILED);
        close(fd);

        platform::releaseIdlePages();
        QCOMPARE(written[0], 'w');

        munmap(mapped, 1);
        munmap(written, page);
    }
};

QTEST_GUILESS_MAIN(MemoryTrimTest)
#include "tst_memorytrim.moc"
