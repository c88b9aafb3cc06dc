/*
 * Encodes text as UTF-8 into a QR code at medium error correction and paints it module by module
 * on white; PngDataUrl saves that image as PNG in memory and wraps it in a base64 data URL.
 */
#include "viewmodels/QrCodeImage.h"

#include <QBuffer>
#include <QPainter>

#include <qrcodegen/qrcodegen.hpp>

namespace QrCodeImage {

namespace {

// Four modules of white around the code, as readers expect.
constexpr int kQuietModules = 4;

} // namespace

QImage Render(const QString& text, int moduleSize)
{
    try {
        const qrcodegen::QrCode code =
            qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
        // Example: a 21-module code gives 29 modules with the quiet zone, an image 174 pixels
        // square at the default module size 6.
        const int modules = code.getSize() + 2 * kQuietModules;
        QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        for (int y = 0; y < code.getSize(); ++y) {
            for (int x = 0; x < code.getSize(); ++x) {
                if (code.getModule(x, y)) {
                    painter.fillRect((x + kQuietModules) * moduleSize, (y + kQuietModules) * moduleSize,
                                     moduleSize, moduleSize, Qt::black);
                }
            }
        }
        return image;
    } catch (const qrcodegen::data_too_long&) {
        return {};
    }
}

QString PngDataUrl(const QString& text)
{
    const QImage image = Render(text);
    if (image.isNull()) {
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace QrCodeImage
