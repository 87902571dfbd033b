// The floors of the benchmark, the smallest Qt Widgets programs that do what is measured:
//   melodeck_minimal_window           maps a window showing one line of text, so that
//                                     finding and loading a font is paid as well;
//   melodeck_minimal_window --scroll  also moves that line 2 pixels to the left every
//                                     100 ms inside a 164 x 15 pixel box: one tick's repaint;
//   melodeck_minimal_window --timer   wakes every 100 ms and does nothing: what Qt's event
//                                     loop costs a tick before anything is drawn;
//   melodeck_minimal_window --measure measures its line before the window is shown, as a
//                                     window that sizes a label to its text does. Plain,
//                                     Qt finds and loads the font only at the first paint,
//                                     after the window is mapped.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Minimal Qt window"));
    window.setWindowTitle(QStringLiteral("Minimal Qt window"));
    window.resize(337, 336);
    QTimer tick;
    if (argc > 1 && QByteArray(argv[1]) == "--scroll") {
        auto* box = new QWidget(&window);
        box->setGeometry(86, 57, 164, 15);
        box->setAutoFillBackground(true);
        auto* line = new QLabel(QStringLiteral("Minimal Qt window, a line that scrolls"), box);
        line->adjustSize();
        QObject::connect(&tick, &QTimer::timeout, line, [box, line] {
            const int x = line->x() - 2;
            line->move(x + line->width() < 0 ? box->width() : x, 0);
        });
        tick.start(100);
    }
    if (argc > 1 && QByteArray(argv[1]) == "--timer") {
        QObject::connect(&tick, &QTimer::timeout, &window, [] {});
        tick.start(100);
    }
    if (argc > 1 && QByteArray(argv[1]) == "--measure")
        window.setMinimumWidth(window.fontMetrics().horizontalAdvance(window.text()));
    window.show();
    return QApplication::exec();
}
