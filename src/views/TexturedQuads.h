#pragma once

#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSGGeometry>
#include <QSizeF>
#include <cmath>
#include <vector>

// Pictures of one atlas drawn many times: each a fragment of the atlas
// (source in the atlas's pixels) placed by its centre, scaled and turned.
// Qt Quick's software renderer draws such a batch with one
// QPainter::drawPixmapFragments call; a graphics processor draws it as one
// geometry of textured triangles (ToVertices).
using SpriteBatch = std::vector<QPainter::PixmapFragment>;
using TexturedVertices = std::vector<QSGGeometry::TexturedPoint2D>;

// The atlas picture at uv (0..1 of an atlas of atlasSize pixels) drawn into
// target, turned by degrees (clockwise, y down) about the target's centre.
inline void AppendSprite(SpriteBatch& out, const QRectF& target, const QRectF& uv, QSizeF atlasSize,
                         double degrees = 0)
{
    const QRectF source(uv.x() * atlasSize.width(), uv.y() * atlasSize.height(),
                        uv.width() * atlasSize.width(), uv.height() * atlasSize.height());
    if (source.isEmpty()) {
        return;
    }
    out.push_back(QPainter::PixmapFragment::create(target.center(), source, target.width() / source.width(),
                                                   target.height() / source.height(), degrees, 1));
}

// Two triangles per fragment, with texture coordinates in an atlas of atlasSize pixels.
inline void ToVertices(const SpriteBatch& in, QSizeF atlasSize, TexturedVertices& out)
{
    out.clear();
    out.reserve(in.size() * 6);
    for (const QPainter::PixmapFragment& f : in) {
        const double radians = f.rotation * 3.14159265358979323846 / 180.0;
        const double c = std::cos(radians);
        const double s = std::sin(radians);
        const double hw = f.width * f.scaleX / 2;
        const double hh = f.height * f.scaleY / 2;
        const QPointF across(c * hw, s * hw);
        const QPointF down(-s * hh, c * hh);
        const QPointF centre(f.x, f.y);
        const double u0 = f.sourceLeft / atlasSize.width();
        const double v0 = f.sourceTop / atlasSize.height();
        const double u1 = (f.sourceLeft + f.width) / atlasSize.width();
        const double v1 = (f.sourceTop + f.height) / atlasSize.height();
        const auto vertex = [](QPointF p, double u, double v) {
            QSGGeometry::TexturedPoint2D t;
            t.set(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(u),
                  static_cast<float>(v));
            return t;
        };
        const auto a = vertex(centre - across - down, u0, v0);
        const auto b = vertex(centre + across - down, u1, v0);
        const auto cc = vertex(centre - across + down, u0, v1);
        const auto d = vertex(centre + across + down, u1, v1);
        out.insert(out.end(), {a, b, cc, b, d, cc});
    }
}
