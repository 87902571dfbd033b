// Writes the program's icon as PNG files into an icon theme folder, and every size once
// more as the window's icon, in the pixels the program hands the window system:
//   render-icons OUTPUT-FOLDER  ->  OUTPUT-FOLDER/hicolor/NxN/apps/melodeck.png
//                                   OUTPUT-FOLDER/window-icon.argb
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

#include "platform/desktop/AppIcon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render-icons OUTPUT-FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QFile windowIcon(out.filePath(QStringLiteral("window-icon.argb")));
    if (!out.mkpath(QStringLiteral(".")) || !windowIcon.open(QIODevice::WriteOnly) ||
        !platform::writeWindowIconPictures(windowIcon)) {
        std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(windowIcon.fileName()));
        return 1;
    }
    for (int size : platform::kAppIconSizes) {
        const QString folder = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        const QString file = out.filePath(folder + QStringLiteral("/melodeck.png"));
        if (!out.mkpath(folder) || !platform::renderAppIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
