// Releasing the pages a passing piece of work left resident drops only what can be read
// back from the files: written pages, whatever their protection now, keep what was written.
#include <QTemporaryFile>
#include <QTest>

#include "platform/MemoryTrim.h"

#include <sys/mman.h>
#include <memory>
#include <string>

class MemoryTrimTest : public QObject {
    Q_OBJECT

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
};

QTEST_GUILESS_MAIN(MemoryTrimTest)
#include "tst_memorytrim.moc"
