// Paints the console's logo: a teal rounded tile carrying a "Q" ring with a
// tail, on a transparent background.
//   logo-painter OUT.png
#include "ToolHelp.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {
// Side of the square image in pixels. The tile is inset 4 pixels on each side, so it spans 120
// pixels and leaves a transparent margin.
constexpr int kSize = 128;
constexpr char kExitCodes[] = "  0  written\n"
                              "  1  OUT.png could not be written\n"
                              "  2  wrong command line\n";
const QColor kTeal(0x08, 0xD8, 0xB6);
const QColor kNavy(0x0B, 0x15, 0x30);
} // namespace

int main(int argc, char* argv[])
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws the console's logo (a teal tile with a \"Q\" ring, 128 x 128, transparent\n"
                       "corners) into OUT.png; assets/logo.png is its output."));
    parser.addPositionalArgument(QStringLiteral("OUT.png"), QStringLiteral("The picture to write."));
    ToolHelp::ProcessBuildTool(parser, QStringLiteral("logo-painter"), QString::fromLatin1(kExitCodes),
                               ToolHelp::Arguments(argc, argv));
    if (parser.positionalArguments().size() != 1) {
        ToolHelp::Refuse(QStringLiteral("logo-painter"), QStringLiteral("one OUT.png is needed"));
    }
    // Read before the application exists. QT_QPA_PLATFORM must be set before QGuiApplication is
    // constructed, which is what lets this run without a display.
    const QString outPath = parser.positionalArguments().constFirst();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    // Premultiplied ARGB with a transparent fill, so the tile's rounded corners stay see-through
    // in the PNG.
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(kTeal);
    painter.drawRoundedRect(QRectF(4, 4, kSize - 8, kSize - 8), 28, 28);

    // A 14-pixel, round-capped pen. The ring of radius 30 is centred at (62, 60), and the tail
    // runs from (76, 76) to (96, 96) towards the lower right.
    QPen ring(kNavy, 14, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(62, 60), 30, 30);
    painter.drawLine(QPointF(76, 76), QPointF(96, 96));

    painter.setPen(Qt::NoPen);
    painter.setBrush(kNavy);
    painter.drawEllipse(QPointF(62, 60), 7, 7);
    // Ends painting before save, so the image holds the finished drawing.
    painter.end();

    // save chooses the format from the file suffix; a failed write gives exit code 1.
    if (!image.save(outPath)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(outPath));
        return 1;
    }
    return 0;
}
