#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>

// How the players' markers look: one colour per team (a palette), the dot's
// border, the ring that makes the chosen team stand out, the coordinate
// badge's background and the halo's opacity.
struct MarkerStyle
{
    QList<QColor> Teams;
    QColor Border;
    QColor ChosenRing;
    QColor Badge;
    double HaloOpacity = 0.25;

    bool operator==(const MarkerStyle&) const = default;
};

// The pictures the live map draws its players with, painted once per style
// and scale into one image that the scene graph takes as one texture: for
// every team colour a marker (halo and dot) and an edge pointer, each also
// in the chosen team's look, and the coordinate badge's background. Sizes
// are in the map's pixels; the picture holds scale pixels per map pixel, so
// a zoomed map stays sharp.
class MarkerSprites
{
public:
    // The marker's square, centred on the dot: the halo is 28 across, the
    // chosen team's ring 32.
    static constexpr double kMarkerSize = 34;
    // The pointer's square, centred on its round head; the tip points to +x.
    static constexpr double kPointerSize = 34;
    static constexpr double kBadgeWidth = 96;
    static constexpr double kBadgeHeight = 20;

    void Paint(const MarkerStyle& style, double scale);

    const QImage& Image() const { return m_image; }
    double Scale() const { return m_scale; }
    const MarkerStyle& Style() const { return m_style; }
    int Colours() const { return static_cast<int>(m_style.Teams.size()); }
    // Texture coordinates (0..1) of each picture.
    QRectF Marker(int colour, bool chosen) const;
    QRectF Pointer(int colour, bool chosen) const;
    QRectF Badge() const { return m_badge; }

private:
    QRectF Cell(int index) const;

    QImage m_image;
    MarkerStyle m_style;
    double m_scale = 0;
    int m_cellPixels = 0;
    int m_columns = 1;
    QRectF m_badge;
};
