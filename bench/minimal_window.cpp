// The start-up floor: the smallest Qt Widgets program that maps a window showing one line
// of text, so that finding and loading a font is paid on both sides of the comparison.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Minimal Qt window"));
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    window.resize(337, 336);
    window.show();
    return QApplication::exec();
}
