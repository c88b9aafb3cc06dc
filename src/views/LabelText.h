#pragma once

#include "views/GlyphAtlas.h"
#include "views/TexturedQuads.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QString>

// One kind of label text of the live map (the players' names, their
// coordinates): laid out once per distinct text (complex scripts, fallback
// fonts for CJK and emoji, cut with an ellipsis to its box) and drawn as
// glyph quads from a shared atlas. Texts are laid out at the atlas's scale
// (scale pixels per map pixel at zoom 1) and placed at the zoom asked for.
// The layouts kept are bounded; the oldest are dropped all at once.
class LabelText
{
public:
    static constexpr int kMaxKeptLayouts = 4096;

    // The font at the map's size, the text's colour, and the atlas's scale;
    // a change drops the layouts kept.
    void SetStyle(const QFont& font, const QColor& colour, double scale);
    // Texts of printable ASCII alone (coordinates) are set character by
    // character from the font's own advances, without a text layout: they
    // change with every move, and a layout per label per snapshot would
    // cost more than all the rest of the map.
    void SetPlainAscii(bool plain) { m_plainAscii = plain; }
    // Appends the glyph quads of text, cut to boxWidth and centred in it,
    // the top of the box at topLeft (map-area pixels) and the baseline the
    // font's ascent below it; everything scaled by zoom. False when the atlas
    // filled up before every glyph was placed.
    bool Append(const QString& text, QPointF topLeft, double boxWidth, double zoom, GlyphAtlas& atlas,
                SpriteBatch& out);
    // The font's ascent and line height at the map's size.
    double Ascent() const { return m_ascent; }
    double Height() const { return m_height; }
    void Forget() { m_layouts.clear(); }

private:
    struct Layout
    {
        QList<QGlyphRun> Runs;
        // In the atlas's pixels.
        double Width = 0;
    };
    const Layout& LayoutOf(const QString& text, double boxWidth);
    bool AppendPlain(const QString& text, QPointF topLeft, double boxWidth, double zoom, GlyphAtlas& atlas,
                     SpriteBatch& out);

    QFont m_font;
    QFont m_scaledFont;
    QColor m_colour;
    double m_scale = 1;
    double m_ascent = 0;
    double m_height = 0;
    QHash<QString, Layout> m_layouts;
    bool m_plainAscii = false;
    QRawFont m_rawFont;
    // Glyph and advance (atlas pixels) of each printable ASCII character; 0 advance: not known yet.
    quint32 m_asciiGlyph[128] = {};
    double m_asciiAdvance[128] = {};
};
