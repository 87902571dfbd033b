// The start-up floor: the smallest Qt Widgets program that maps a window with a title.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    window.resize(337, 336);
    window.show();
    return QApplication::exec();
}
