#include "views/LabelText.h"

#include <QFontMetricsF>
#include <QTextLayout>

void LabelText::SetStyle(const QFont& font, const QColor& colour, double scale)
{
    if (font == m_font && colour == m_colour && scale == m_scale) {
        return;
    }
    m_font = font;
    m_colour = colour;
    m_scale = scale;
    m_scaledFont = font;
    m_scaledFont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    const QFontMetricsF metrics(font);
    m_ascent = metrics.ascent();
    m_height = metrics.height();
    m_layouts.clear();
}

const LabelText::Layout& LabelText::LayoutOf(const QString& text, double boxWidth)
{
    if (const auto found = m_layouts.constFind(text); found != m_layouts.cend()) {
        return *found;
    }
    if (m_layouts.size() >= kMaxKeptLayouts) {
        m_layouts.clear();
    }
    const QString cut = QFontMetricsF(m_scaledFont).elidedText(text, Qt::ElideRight, boxWidth * m_scale);
    QTextLayout layout(cut, m_scaledFont);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    Layout made;
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        made.Width = line.naturalTextWidth();
    }
    layout.endLayout();
    made.Runs = layout.glyphRuns();
    // Positions relative to the baseline.
    const double baseline = line.isValid() ? line.ascent() : 0;
    for (QGlyphRun& run : made.Runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) {
            p.ry() -= baseline;
        }
        run.setPositions(positions);
    }
    return *m_layouts.insert(text, std::move(made));
}

bool LabelText::Append(const QString& text, QPointF topLeft, double boxWidth, double zoom, GlyphAtlas& atlas,
                       SpriteBatch& out)
{
    if (text.isEmpty()) {
        return true;
    }
    const Layout& layout = LayoutOf(text, boxWidth);
    // Atlas pixels to map-area pixels.
    const double k = zoom / m_scale;
    const QPointF origin(topLeft.x() + (boxWidth * zoom - layout.Width * k) / 2,
                         topLeft.y() + m_ascent * zoom);
    const QRgb colour = m_colour.rgba();
    for (const QGlyphRun& run : layout.Runs) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const GlyphAtlas::Glyph* glyph = atlas.Find(font, glyphs.at(i), colour);
            if (glyph == nullptr) {
                if (atlas.IsFull()) {
                    return false;
                }
                continue;
            }
            const QPointF at = origin + (positions.at(i) + glyph->Offset) * k;
            AppendSprite(out, QRectF(at, glyph->Size * k), glyph->Uv,
                         QSizeF(GlyphAtlas::kSide, GlyphAtlas::kSide));
        }
    }
    return true;
}
