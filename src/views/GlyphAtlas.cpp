/*
 * Packs glyph pictures into one 2048-pixel square image made on first use: Find paints each new
 * font, glyph and colour once on the current shelf and remembers its texture rectangle, Clear
 * empties the image and the places for a new pass, and each change bumps the version.
 */
#include "views/GlyphAtlas.h"

#include <QGlyphRun>
#include <QPainter>
#include <cmath>

namespace {

constexpr int kPad = 2;

// Fonts that agree in family, style, pixel size and weight share glyph entries.
QString FontKey(const QRawFont& font)
{
    return font.familyName() + QLatin1Char('|') + font.styleName() + QLatin1Char('|') +
           QString::number(font.pixelSize()) + QLatin1Char('|') + QString::number(font.weight());
}

} // namespace

GlyphAtlas::GlyphAtlas() = default;

void GlyphAtlas::Release()
{
    Clear();
    m_image = QImage();
}

void GlyphAtlas::Clear()
{
    if (!m_image.isNull()) {
        m_image.fill(Qt::transparent);
    }
    m_glyphs.clear();
    m_blank.clear();
    m_shelfX = 0;
    m_shelfY = 0;
    m_shelfHeight = 0;
    m_full = false;
    ++m_version;
}

const GlyphAtlas::Glyph* GlyphAtlas::Find(const QRawFont& font, quint32 glyph, QRgb colour)
{
    const Key key{FontKey(font), glyph, colour};
    if (const auto found = m_glyphs.constFind(key); found != m_glyphs.cend()) {
        return &*found;
    }
    if (m_blank.contains(key)) {
        return nullptr;
    }
    const QRectF bounds = font.boundingRect(glyph);
    if (bounds.isEmpty()) {
        m_blank.insert(key, true);
        return nullptr;
    }
    // The cell is the glyph's bounds widened to whole pixels plus the margin: bounds -0.5, -9.2 to
    // 6.3, 2.1 give left -3, top -12, width 12, height 17.
    const int left = static_cast<int>(std::floor(bounds.left())) - kPad;
    const int top = static_cast<int>(std::floor(bounds.top())) - kPad;
    const int width = static_cast<int>(std::ceil(bounds.right())) + kPad - left;
    const int height = static_cast<int>(std::ceil(bounds.bottom())) + kPad - top;
    if (width > kSide || height > kSide) {
        m_blank.insert(key, true);
        return nullptr;
    }
    // A glyph too wide for the rest of the row starts a new shelf below the current one's tallest
    // glyph.
    if (m_shelfX + width > kSide) {
        m_shelfX = 0;
        m_shelfY += m_shelfHeight;
        m_shelfHeight = 0;
    }
    // Not remembered as blank: after Clear the same glyph may fit.
    if (m_shelfY + height > kSide) {
        m_full = true;
        return nullptr;
    }
    if (m_image.isNull()) {
        m_image = QImage(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::transparent);
    }
    const QPoint at(m_shelfX, m_shelfY);
    m_shelfX += width;
    m_shelfHeight = std::max(m_shelfHeight, height);

    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    QPainter painter(&m_image);
    painter.setClipRect(QRect(at, QSize(width, height)));
    painter.setPen(QColor::fromRgba(colour));
    // Drawing the origin at the cell minus left and top puts the glyph's bounds inside the cell;
    // the clip keeps any overspill off the neighbours.
    painter.drawGlyphRun(QPointF(at.x() - left, at.y() - top), run);
    painter.end();
    ++m_version;

    Glyph made;
    made.Uv = QRectF(static_cast<double>(at.x()) / kSide, static_cast<double>(at.y()) / kSide,
                     static_cast<double>(width) / kSide, static_cast<double>(height) / kSide);
    made.Offset = QPointF(left, top);
    made.Size = QSizeF(width, height);
    return &*m_glyphs.insert(key, made);
}
