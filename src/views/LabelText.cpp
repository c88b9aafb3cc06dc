/*
 * Turns label texts into glyph quads: SetStyle fixes font, colour and atlas scale; Append sets
 * printable ASCII from cached per-character glyphs and advances, and anything else from a cached
 * text layout whose runs keep their fallback fonts.
 */
#include "views/LabelText.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <algorithm>
#include <iterator>

void LabelText::SetStyle(const QFont& font, const QColor& colour, double scale)
{
    // An unchanged style keeps the layouts and character tables already made.
    if (font == m_font && colour == m_colour && scale == m_scale) {
        return;
    }
    m_font = font;
    m_colour = colour;
    m_scale = scale;
    m_scaledFont = font;
    // The atlas font is the map font times scale, at least one pixel: 12 px at scale 1.5 gives 18
    // px.
    m_scaledFont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    // Ascent and height come from the unscaled font, so they are in map pixels at zoom 1.
    const QFontMetricsF metrics(font);
    m_ascent = metrics.ascent();
    m_height = metrics.height();
    m_layouts.clear();
    m_rawFont = QRawFont::fromFont(m_scaledFont);
    std::fill(std::begin(m_asciiAdvance), std::end(m_asciiAdvance), 0.0);
}

bool LabelText::AppendPlain(const QString& text, QPointF topLeft, double boxWidth, double zoom,
                            GlyphAtlas& atlas, SpriteBatch& out)
{
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (m_asciiAdvance[u] == 0) {
            const QList<quint32> glyphs = m_rawFont.glyphIndexesForString(QString(c));
            // A character that does not map to exactly one glyph leaves the whole text to the
            // layout path; nothing has been appended yet.
            if (glyphs.size() != 1) {
                return false;
            }
            const QList<QPointF> advances = m_rawFont.advancesForGlyphIndexes(glyphs);
            m_asciiGlyph[u] = glyphs.constFirst();
            // At least 0.001, as 0 marks an advance not looked up yet.
            m_asciiAdvance[u] = std::max(0.001, advances.value(0).x());
        }
        width += m_asciiAdvance[u];
    }
    // Width is in atlas pixels, so the box is scaled to match; a text too wide goes to the layout
    // path, which cuts it with an ellipsis.
    if (width > boxWidth * m_scale) {
        return false;
    }
    const double k = zoom / m_scale;
    // Centred in the box: scale 2, zoom 1.5 and width 80 give k 0.75 and, in a 50-pixel box, a
    // left margin of (75 - 60) / 2 = 7.5.
    QPointF pen(topLeft.x() + (boxWidth * zoom - width * k) / 2, topLeft.y() + m_ascent * zoom);
    const QRgb colour = m_colour.rgba();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (const GlyphAtlas::Glyph* glyph = atlas.Find(m_rawFont, m_asciiGlyph[u], colour)) {
            const QPointF at = pen + glyph->Offset * k;
            AppendSprite(out, QRectF(at, glyph->Size * k), glyph->Uv,
                         QSizeF(GlyphAtlas::kSide, GlyphAtlas::kSide));
        } else if (atlas.IsFull()) {
            // True even when cut short, so Append does not lay the text out again; it reports the
            // full atlas itself.
            return true;
        }
        pen.rx() += m_asciiAdvance[u] * k;
    }
    return true;
}

const LabelText::Layout& LabelText::LayoutOf(const QString& text, double boxWidth)
{
    // Cached by the text alone, so the box width of the first call decides where the text is cut.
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
    if (m_plainAscii) {
        bool ascii = true;
        for (const QChar c : text) {
            ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
        }
        if (ascii && AppendPlain(text, topLeft, boxWidth, zoom, atlas, out)) {
            return !atlas.IsFull();
        }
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
                // A blank glyph such as a space is skipped, its place already in the positions; a
                // full atlas stops the text with the quads placed so far left in out.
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
