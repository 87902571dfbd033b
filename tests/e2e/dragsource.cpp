// A drag source for the end-to-end tests, as a file manager is one: a small window that,
// when pressed, drags the data given on its command line with Qt's XDND implementation,
// then prints how the drop was answered ("copy", "move" or "refused"). It stays running
// for a while after that: the target reads the dropped data from the source only after
// the drop, as XDND does it; the test that started it ends it.
//   dragsource MIME-TYPE DATA
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class Source : public QWidget {
public:
    Source(QString type, QByteArray bytes) : type_(std::move(type)), data_(std::move(bytes)) {
        setWindowTitle(QStringLiteral("Melodeck drag source"));
        setFixedSize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setData(type_, data_);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        const char* answer = action == Qt::CopyAction   ? "copy"
                             : action == Qt::MoveAction ? "move"
                                                        : "refused";
        std::printf("drop: %s\n", answer);
        std::fflush(stdout);
        hide();
        QTimer::singleShot(60000, qApp, &QApplication::quit);
    }

private:
    QString type_;
    QByteArray data_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 3) {
        std::fprintf(stderr, "usage: dragsource MIME-TYPE DATA\n");
        return 2;
    }
    Source source(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]));
    source.move(0, 0);
    source.show();
    return QApplication::exec();
}
