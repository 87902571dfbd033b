/*
 * Draws the SVG icon into one image per size in kAppIconSizes, either on the spot or ahead of time
 * on another thread. The early result waits in one shared future: startRenderingAppIcon fills it,
 * and renderedAppIconSizes takes it, or renders the images itself when there is none.
 */
#include "platform/AppIcon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <future>

namespace platform {

namespace {

std::future<std::vector<QImage>>& rendering() {
    static std::future<std::vector<QImage>> images;
    return images;
}

QImage render(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show through wherever the icon paints
    // nothing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

}  // namespace

QImage renderAppIcon(int size) {
    QSvgRenderer renderer(QString::fromLatin1(kAppIconSource));
    return render(renderer, size);
}

std::vector<QImage> renderAppIconSizes() {
    QSvgRenderer renderer(QString::fromLatin1(kAppIconSource));
    std::vector<QImage> images;
    for (int size : kAppIconSizes)
        images.push_back(render(renderer, size));
    return images;
}

QIcon appIcon() {
    QIcon icon;
    for (const QImage& image : renderAppIconSizes())
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

void startRenderingAppIcon() {
    if (!rendering().valid())
        rendering() = std::async(std::launch::async, renderAppIconSizes);
}

std::vector<QImage> renderedAppIconSizes() {
    // get() empties the future, so a second call finds it invalid and renders anew.
    return rendering().valid() ? rendering().get() : renderAppIconSizes();
}

void finishRenderingAppIcon() {
    if (rendering().valid())
        rendering().wait();
}

}  // namespace platform
