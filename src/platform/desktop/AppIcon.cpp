/*
 * Supplies the icon as images in two ways: by drawing the SVG, or by wrapping raw pixels the
 * program carries as a resource. writeWindowIconPictures() and builtWindowIconSizes() share a
 * layout without a header, so both depend on the order and values of kAppIconSizes. A
 * function-local future links the start, take and finish calls; nothing locks it, so those calls
 * must not overlap on different threads.
 */
#include "platform/desktop/AppIcon.h"

#include <QIODevice>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QSvgRenderer>
#include <future>

#include "platform/Log.h"

namespace platform {

namespace {

// Valid only from the start of a rendering until its result is taken, which is how the callers
// tell that a worker's pictures are pending.
std::future<std::vector<QImage>>& rendering() {
    static std::future<std::vector<QImage>> images;
    return images;
}

constexpr qsizetype kBytesPerPixel = 4;

// The squares of 16 to 256 hold 89600 pixels together, so the resource must be 358400 bytes long.
qsizetype windowIconBytes() {
    qsizetype bytes = 0;
    for (int size : kAppIconSizes)
        bytes += qsizetype{size} * size * kBytesPerPixel;
    return bytes;
}

// The build's pictures, or none when the program carries none that fit.
std::vector<QImage> builtWindowIconSizes() {
    const QResource resource(QString::fromLatin1(kWindowIconPictures));
    // Compressed data could not serve as pixels in place, and the exact size keeps the loop below
    // within the resource.
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() != windowIconBytes())
        return {};
    std::vector<QImage> images;
    const uchar* pixels = resource.data();
    for (int size : kAppIconSizes) {
        // Read-only images over the program's own data, copied when first written to.
        images.emplace_back(pixels, size, size, size * kBytesPerPixel,
                            QImage::Format_ARGB32_Premultiplied);
        pixels += qsizetype{size} * size * kBytesPerPixel;
    }
    return images;
}

QImage render(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so what the drawing leaves uncovered must be cleared
    // first.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return image;
}

// The icon's drawing; one that cannot be read is told once, and the icon stays blank.
void loadIconSource(QSvgRenderer& renderer) {
    if (!renderer.load(QString::fromLatin1(kAppIconSource))) {
        static log::RepeatedFailure failures(log::desktop);
        failures.occurred(QStringLiteral("the program's icon is not drawn: %1 is not a valid SVG")
                              .arg(QString::fromLatin1(kAppIconSource)));
    }
}

}  // namespace

QImage renderAppIcon(int size) {
    QSvgRenderer renderer;
    loadIconSource(renderer);
    return render(renderer, size);
}

std::vector<QImage> renderAppIconSizes() {
    QSvgRenderer renderer;
    loadIconSource(renderer);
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

bool writeWindowIconPictures(QIODevice& device) {
    for (const QImage& image : renderAppIconSizes()) {
        const auto bytes = static_cast<qint64>(image.sizeInBytes());
        // The reader assumes rows of exactly width times 4 bytes, so padded rows are refused; a
        // partial write fails too.
        if (image.bytesPerLine() != image.width() * kBytesPerPixel ||
            device.write(reinterpret_cast<const char*>(image.constBits()), bytes) != bytes)
            return false;
    }
    return true;
}

void startRenderingAppIcon() {
    if (!rendering().valid() && !QResource(QString::fromLatin1(kWindowIconPictures)).isValid())
        rendering() = std::async(std::launch::async, renderAppIconSizes);
}

std::vector<QImage> renderedAppIconSizes() {
    // get() leaves the future invalid, so a later call uses the resource or draws on the calling
    // thread.
    if (rendering().valid())
        return rendering().get();
    std::vector<QImage> built = builtWindowIconSizes();
    return built.empty() ? renderAppIconSizes() : built;
}

void finishRenderingAppIcon() {
    if (rendering().valid())
        rendering().wait();
}

}  // namespace platform
