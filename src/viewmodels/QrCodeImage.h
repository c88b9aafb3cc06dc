#pragma once

#include <QImage>
#include <QString>

// A QR code for a tablet's camera to read from the console's screen.
namespace QrCodeImage {

// The code of text, black on white with the standard quiet zone, each
// module moduleSize pixels; a null image when text does not fit a code.
QImage Render(const QString& text, int moduleSize = 6);
// The same as a PNG data URL an Image can show; empty when it does not fit.
QString PngDataUrl(const QString& text);

} // namespace QrCodeImage
