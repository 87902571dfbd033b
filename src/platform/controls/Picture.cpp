/*
 * Loads SVG resources and draws them through pixmaps kept for each device pixel ratio. Pictures of
 * one resource share one data object, which lives as long as some picture holds it. Renderers come
 * from the batch parsed on the worker thread if they are there, otherwise they are parsed on the
 * spot. The tables shared between calls have no lock, so loading, starting and finishing belong on
 * one thread.
 */
#include "platform/controls/Picture.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <cmath>
#include <future>
#include <map>

namespace platform {

struct Picture::Data {
    QString name;
    QSize size;
    std::unique_ptr<QSvgRenderer> renderer;
    // Mutable because pixmap() is const yet fills it on demand; the key is the exact ratio.
    mutable std::map<qreal, QPixmap> rendered;
};

namespace {

using ParsedPictures = std::map<QString, std::unique_ptr<QSvgRenderer>>;

struct Parsing {
    std::future<ParsedPictures> running;
    ParsedPictures parsed;  // what the worker parsed and no picture has taken yet
};

Parsing& parsing() {
    static Parsing state;
    return state;
}

ParsedPictures parse(const QStringList& names, QThread* owner) {
    ParsedPictures parsed;
    for (const QString& name : names) {
        auto renderer = std::make_unique<QSvgRenderer>(name);
        // Handed to the thread that draws with it.
        renderer->moveToThread(owner);
        parsed.emplace(name, std::move(renderer));
    }
    return parsed;
}

std::unique_ptr<QSvgRenderer> parsedRenderer(const QString& name) {
    Parsing& state = parsing();
    // get() waits for the worker and leaves the future invalid, so only the first request after a
    // start waits, even if its name is not in the batch.
    if (state.running.valid())
        state.parsed = state.running.get();
    const auto it = state.parsed.find(name);
    if (it == state.parsed.end())
        return std::make_unique<QSvgRenderer>(name);
    std::unique_ptr<QSvgRenderer> renderer = std::move(it->second);
    // The renderer has moved to the caller; the emptied entry must go, or a later request for the
    // name would get a null renderer.
    state.parsed.erase(it);
    return renderer;
}

}  // namespace

void Picture::startParsing(const QStringList& names) {
    Parsing& state = parsing();
    // A second batch is ignored while the first is running or still has renderers nobody took.
    if (state.running.valid() || !state.parsed.empty())
        return;
    state.running =
        std::async(std::launch::async, parse, names, QCoreApplication::instance()->thread());
}

void Picture::finishParsing() {
    Parsing& state = parsing();
    // The result is dropped here; the call serves to wait until the worker is done.
    if (state.running.valid())
        state.running.get();
    state.parsed.clear();
}

Picture Picture::fromResource(const QString& name) {
    // One shared renderer per resource: every control showing the same picture shares it.
    static QHash<QString, std::weak_ptr<Data>> loaded;
    // The table holds weak references: once the last picture of a resource is gone, lock() gives
    // null and the resource is loaded again.
    if (auto existing = loaded.value(name).lock()) {
        Picture picture;
        picture.data_ = existing;
        return picture;
    }
    auto data = std::make_shared<Data>();
    data->name = name;
    data->renderer = parsedRenderer(name);
    // A failed load is not entered in the table, so the next request for the name tries again.
    if (!data->renderer->isValid()) {
        return {};
    }
    data->size = data->renderer->defaultSize();
    loaded.insert(name, data);
    Picture picture;
    picture.data_ = std::move(data);
    return picture;
}

QString Picture::name() const {
    return data_ ? data_->name : QString();
}

QSize Picture::size() const {
    return data_ ? data_->size : QSize();
}

QPixmap Picture::pixmap(qreal ratio) const {
    if (!data_)
        return {};
    auto it = data_->rendered.find(ratio);
    if (it != data_->rendered.end())
        return it->second;
    // Rounded up to whole device pixels: a width of 15 at ratio 1.5 is 22.5 and becomes 23.
    const QSize devicePixels(static_cast<int>(std::ceil(data_->size.width() * ratio)),
                             static_cast<int>(std::ceil(data_->size.height() * ratio)));
    QPixmap pixmap(devicePixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        data_->renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(devicePixels)));
    }
    // Set only after painting: the painter above works in device pixels, and an earlier ratio
    // would scale the picture twice.
    pixmap.setDevicePixelRatio(ratio);
    return data_->rendered.emplace(ratio, pixmap).first->second;
}

void Picture::draw(QPainter& painter, const QPointF& topLeft) const {
    if (!data_)
        return;
    painter.drawPixmap(topLeft, pixmap(painter.device()->devicePixelRatioF()));
}

}  // namespace platform
