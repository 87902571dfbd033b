#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>

class QPainter;
class QSvgRenderer;

namespace platform {

// A vector picture from the program's resources with its nominal size in pixels. It is
// drawn at the device pixel ratio of the surface it lands on, from a pixmap rendered
// once per ratio, so it stays sharp at every scale without re-rendering on each paint.
class Picture {
public:
    Picture() = default;
    static Picture fromResource(const QString& name);

    // Parses the pictures of these resources, in this order, on a worker thread while the UI
    // thread goes on building windows; fromResource takes a picture from there, waiting for
    // the worker if need be. Needs the application object.
    static void startParsing(const QStringList& names);
    // Waits for the worker and drops what no picture took (at the end, before the
    // application object goes).
    static void finishParsing();

    bool isNull() const { return !data_; }
    QString name() const;
    QSize size() const;  // pixels
    void draw(QPainter& painter, const QPointF& topLeft) const;
    QPixmap pixmap(qreal devicePixelRatio) const;

    bool operator==(const Picture& other) const { return data_ == other.data_; }

private:
    struct Data;
    std::shared_ptr<Data> data_;
};

}  // namespace platform
