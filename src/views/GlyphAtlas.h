#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRawFont>
#include <QRectF>

// The glyphs of the map's labels, each painted once in its colour into one
// image that the scene graph takes as one texture. Glyphs are packed in
// shelves; a full atlas is cleared by its user (Clear) and filled again with
// what is drawn next. Painted on the UI thread.
class GlyphAtlas
{
public:
    static constexpr int kSide = 2048;

    struct Glyph
    {
        // Texture coordinates (0..1).
        QRectF Uv;
        // The picture's top-left corner from the glyph's origin on the
        // baseline, and its size, in the font's pixels.
        QPointF Offset;
        QSizeF Size;
    };

    GlyphAtlas();

    // The glyph's picture, painted now if it is new; nullptr when the atlas
    // is full, or for a glyph that paints nothing (a space).
    const Glyph* Find(const QRawFont& font, quint32 glyph, QRgb colour);
    void Clear();
    // Clears and gives back the image's memory until the next glyph.
    void Release();
    bool IsFull() const { return m_full; }

    const QImage& Image() const { return m_image; }
    // Grows with every change of the image.
    quint64 Version() const { return m_version; }
    int Count() const { return static_cast<int>(m_glyphs.size()); }

private:
    struct Key
    {
        QString Font;
        quint32 Glyph = 0;
        QRgb Colour = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.Font, key.Glyph, key.Colour);
    }

    QImage m_image;
    QHash<Key, Glyph> m_glyphs;
    // Glyphs that paint nothing, so that they are not painted again.
    QHash<Key, bool> m_blank;
    int m_shelfX = 0;
    int m_shelfY = 0;
    int m_shelfHeight = 0;
    bool m_full = false;
    quint64 m_version = 0;
};
