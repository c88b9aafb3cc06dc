/*
 * Draws all the map's players from three sprite batches that are rebuilt once per polish. Model
 * signals, style setters, size changes and showing the item all lead to Relayout, which asks for a
 * polish; updatePolish places the players with PlayerMarkerLayout, repaints the sprite atlas when
 * style or scale differ, rebuilds the badge, text and dot batches and flags them changed.
 * updatePaintNode then hands the batches to the scene graph, as three textured geometry nodes or,
 * under the software renderer, one painted render node, and makes new textures only when an atlas
 * version has moved. Hiding the item releases every batch and atlas, and the node with them; hover
 * queries reuse the last placing's hit test.
 */
#include "views/PlayerMarkers.h"

#include "map/TeamColours.h"
#include "viewmodels/MapTextFormat.h"
#include "viewmodels/ShownText.h"

#include <QPixmap>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// One layer of the map's players: textured quads over one atlas.
class LayerNode final : public QSGGeometryNode
{
public:
    // Starts with zero vertices drawn as separate triangles; the geometry and material live in the
    // node itself and are only pointed at.
    LayerNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        m_material.setFiltering(QSGTexture::Linear);
        setMaterial(&m_material);
        m_opaqueMaterial.setFiltering(QSGTexture::Linear);
        setOpaqueMaterial(nullptr);
    }

    void SetTexture(QSGTexture* texture)
    {
        m_material.setTexture(texture);
        markDirty(DirtyMaterial);
    }

    void SetQuads(const SpriteBatch& batch, QSizeF atlasSize)
    {
        TexturedVertices vertices;
        // ToVertices fills the vertex list from the batch for an atlas of atlasSize pixels.
        ToVertices(batch, atlasSize, vertices);
        // No texture yet: nothing can be drawn.
        const int count = m_material.texture() ? static_cast<int>(vertices.size()) : 0;
        m_geometry.allocate(count);
        if (count > 0) {
            std::memcpy(m_geometry.vertexDataAsTexturedPoint2D(), vertices.data(),
                        sizeof(QSGGeometry::TexturedPoint2D) * vertices.size());
        }
        // Marked dirty even for zero vertices, so a layer that was emptied stops drawing.
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    QSGOpaqueTextureMaterial m_opaqueMaterial;
};

// The three layers for Qt Quick's software renderer: one painter call per
// layer over the atlases as pixmaps.
class PaintedMarkersNode final : public QSGRenderNode
{
public:
    explicit PaintedMarkersNode(QQuickWindow* window) : m_window(window) {}

    // Tells the renderer that render changes only the blend state and draws only within rect(),
    // which updatePaintNode keeps to the players' bounds.
    StateFlags changedStates() const override { return BlendState; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return m_rect; }

    void render(const RenderState* state) override
    {
        auto* painter = static_cast<QPainter*>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        // When the window offers no painter, the node draws nothing.
        if (painter == nullptr) {
            return;
        }
        painter->save();
        if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty()) {
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        }
        // The node's combined matrix maps item coordinates, which the fragments use, to the
        // window.
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        // Pictures drawn at their own size need no filtering: the painter
        // then copies them, many times faster.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, Smooth);
        const auto draw = [painter](const SpriteBatch& batch, const QPixmap& atlas) {
            if (!batch.empty() && !atlas.isNull()) {
                painter->drawPixmapFragments(batch.data(), static_cast<int>(batch.size()), atlas);
            }
        };
        // Badges first, text over them, dots and pointers on top: the same order as MarkersNode's
        // children.
        draw(Badges, Sprites);
        draw(Text, Glyphs);
        draw(Dots, Sprites);
        painter->restore();
    }

    // Filled by updatePaintNode; render only reads them.
    QRectF m_rect;
    bool Smooth = true;
    SpriteBatch Badges;
    SpriteBatch Text;
    SpriteBatch Dots;
    QPixmap Sprites;
    QPixmap Glyphs;

private:
    QQuickWindow* m_window;
};

// The three layers, in drawing order, and the two textures they draw from.
class MarkersNode final : public QSGNode
{
public:
    // Children draw in the order appended, so dots cover text and text covers badges.
    MarkersNode()
    {
        appendChildNode(Badges);
        appendChildNode(Text);
        appendChildNode(Dots);
    }

    LayerNode* Badges = new LayerNode;
    LayerNode* Text = new LayerNode;
    LayerNode* Dots = new LayerNode;
    // The layers' materials point at these textures, which are destroyed with the node.
    std::unique_ptr<QSGTexture> Sprites;
    std::unique_ptr<QSGTexture> Glyphs;
};

// The rectangle every sprite of a batch covers, turned ones included.
QRectF SpriteBounds(const SpriteBatch& batch)
{
    // Edges start at the infinities, so the first fragment sets each of them.
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPainter::PixmapFragment& f : batch) {
        const double halfW = f.width * std::abs(f.scaleX) / 2;
        const double halfH = f.height * std::abs(f.scaleY) / 2;
        // A turned sprite stays within the circle around its corners.
        const double reach = f.rotation == 0 ? 0 : std::hypot(halfW, halfH);
        const double rx = f.rotation == 0 ? halfW : reach;
        const double ry = f.rotation == 0 ? halfH : reach;
        left = std::min(left, f.x - rx);
        right = std::max(right, f.x + rx);
        top = std::min(top, f.y - ry);
        bottom = std::max(bottom, f.y + ry);
    }
    // An empty batch gives a null rectangle; any other grows by one pixel on each side.
    return batch.empty() ? QRectF()
                         : QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-1, -1, 1, 1);
}

} // namespace

PlayerMarkers::PlayerMarkers(QQuickItem* parent) : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents);
    m_coordinates.SetPlainAscii(true);
}

void PlayerMarkers::setMap(PlayerMapViewModel* map)
{
    if (m_map == map) {
        return;
    }
    // The previous model's connections go first, so its signals stop relayouting this item.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        disconnect(connection);
    }
    m_connections.clear();
    // m_map is a QPointer: a model destroyed elsewhere reads as null, and the methods here then
    // stop early.
    m_map = map;
    if (m_map) {
        // A change of players, projection or viewport each calls for a new placing.
        m_connections = {
            connect(m_map->Players(), &MapPlayersViewModel::PlayersChanged, this, &PlayerMarkers::Relayout),
            connect(m_map->Venue(), &MapVenueViewModel::ProjectionChanged, this, &PlayerMarkers::Relayout),
            connect(m_map->Viewport(), &MapViewportViewModel::ViewportChanged, this,
                    &PlayerMarkers::Relayout),
        };
    }
    Q_EMIT mapChanged();
    Relayout();
}

void PlayerMarkers::setTeamColors(const QList<QColor>& colours)
{
    // Each setter acts only on a real change, so an equal value neither signals nor relayouts.
    if (m_style.Teams != colours) {
        m_style.Teams = colours;
        StyleChanged();
    }
}

void PlayerMarkers::setDotBorder(const QColor& colour)
{
    if (m_style.Border != colour) {
        m_style.Border = colour;
        StyleChanged();
    }
}

void PlayerMarkers::setChosenRing(const QColor& colour)
{
    if (m_style.ChosenRing != colour) {
        m_style.ChosenRing = colour;
        StyleChanged();
    }
}

void PlayerMarkers::setBadgeBackground(const QColor& colour)
{
    if (m_style.Badge != colour) {
        m_style.Badge = colour;
        StyleChanged();
    }
}

void PlayerMarkers::setHaloOpacity(double opacity)
{
    if (m_style.HaloOpacity != opacity) {
        m_style.HaloOpacity = opacity;
        StyleChanged();
    }
}

void PlayerMarkers::setNameColor(const QColor& colour)
{
    if (m_nameColor != colour) {
        m_nameColor = colour;
        StyleChanged();
    }
}

void PlayerMarkers::setCoordinateColor(const QColor& colour)
{
    if (m_coordinateColor != colour) {
        m_coordinateColor = colour;
        StyleChanged();
    }
}

void PlayerMarkers::setFontFamily(const QString& family)
{
    if (m_fontFamily != family) {
        m_fontFamily = family;
        StyleChanged();
    }
}

void PlayerMarkers::StyleChanged()
{
    // One styleChanged serves every style property; the placing that follows repaints the atlas if
    // the style differs.
    Q_EMIT styleChanged();
    Relayout();
}

int PlayerMarkers::colourOf(const QString& teamId) const
{
    // Counts at least one colour, like updatePolish, which paints a single red colour when the
    // palette is empty.
    return TeamColours::IndexOf(teamId, std::max(1, static_cast<int>(m_style.Teams.size())));
}

void PlayerMarkers::Relayout()
{
    // A hidden map places nothing: the next showing places everyone anew.
    if (isVisible()) {
        // polish() asks for updatePolish before the next frame, so several requests in one frame
        // give one placing.
        polish();
    }
}

void PlayerMarkers::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged) {
        if (value.boolValue) {
            Relayout();
        } else {
            // Hiding frees what was drawn; showing again places everyone anew.
            Release();
        }
    }
}

void PlayerMarkers::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Only a new size can change the placing; moving the item leaves its own coordinates as they
    // were.
    if (newGeometry.size() != oldGeometry.size()) {
        Relayout();
    }
}

void PlayerMarkers::Release()
{
    m_layout.Clear();
    // Swapping with an empty batch frees the capacity that clear() would keep.
    SpriteBatch().swap(m_badgeQuads);
    SpriteBatch().swap(m_textQuads);
    SpriteBatch().swap(m_dotQuads);
    m_names.Forget();
    m_coordinates.Forget();
    m_glyphs.Release();
    m_labelCount = 0;
    // With m_dotQuads empty, the frame that update() schedules deletes the node and its textures.
    m_quadsChanged = true;
    clearHover();
    update();
    // Lets the counts, now zero, be read again.
    Q_EMIT placed();
}

void PlayerMarkers::updatePolish()
{
    if (!m_map || !isVisible()) {
        return;
    }
    // The frame gathers projection, viewport, item size and chosen team; Place computes from it
    // each player's dot, edge pointer and label.
    PlayerMarkerLayout::Frame frame;
    frame.Projection = m_map->Venue()->Projection();
    frame.Viewport = m_map->Viewport()->Viewport();
    frame.Area = size();
    frame.ChosenTeam = m_map->Players()->ChosenTeamId();
    m_layout.Place(m_map->Players()->Players(), frame);

    // Pictures with as many pixels as the zoom shows, so that they stay sharp.
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Pixels per map pixel, whole and 1 to 4: zoom 1.5 at ratio 2 gives ceil(2.99) = 3, while zoom
    // 1.004 at ratio 1 gives ceil(0.994) = 1, so a zoom just over a whole number does not double
    // the atlas.
    const double scale = std::clamp(std::ceil(frame.Viewport.Zoom() * ratio - 0.01), 1.0, kMaxTextScale);
    MarkerStyle style = m_style;
    // A copy gets the fallback colour, so the team colours set from outside stay empty.
    if (style.Teams.isEmpty()) {
        style.Teams = {QColor(Qt::red)};
    }
    // The cache key changes when Paint assigns a new image and stays when Paint returns early, so
    // m_spriteVersion counts only real repaints.
    const qint64 spritesBefore = m_sprites.Image().cacheKey();
    m_sprites.Paint(style, scale);
    if (m_sprites.Image().cacheKey() != spritesBefore) {
        ++m_spriteVersion;
    }
    BuildQuads(scale);
    // The hovered player is looked up again by id, as rows and positions may have changed in this
    // placing.
    if (hasHover()) {
        SetHover(m_map->Players()->IndexOf(m_hoverId));
    }
    // A big team that left gives back what its pictures took.
    for (SpriteBatch* batch : {&m_badgeQuads, &m_textQuads, &m_dotQuads}) {
        // A batch of 100 quads keeps up to 200 + kKeptSpare capacity before it is shrunk.
        if (batch->capacity() > 2 * batch->size() + PlayerMarkerLayout::kKeptSpare) {
            batch->shrink_to_fit();
        }
    }
    // The batches are new, so the next updatePaintNode hands them over; update() schedules that
    // frame.
    m_quadsChanged = true;
    update();
    Q_EMIT placed();
}

void PlayerMarkers::BuildQuads(double textScale)
{
    const QList<MapPlayer>& players = m_map->Players()->Players();
    const std::vector<PlayerMarkerLayout::Marker>& markers = m_layout.Markers();
    const double zoom = m_layout.Zoom();
    // Paint always gets at least one colour, so this count is at least 1.
    const int colours = m_sprites.Colours();
    m_dotQuads.clear();
    // The chosen team's last, over the others.
    for (const bool chosen : {false, true}) {
        for (std::size_t i = 0; i < markers.size(); ++i) {
            const PlayerMarkerLayout::Marker& marker = markers[i];
            // Players with neither a dot in view nor an edge pointer get no quad.
            if (marker.Chosen != chosen || (!marker.OnScreen && !marker.PointerShown)) {
                continue;
            }
            const int colour = TeamColours::IndexOf(players.at(static_cast<qsizetype>(i)).TeamId, colours);
            if (marker.OnScreen) {
                // The marker grows with the zoom: at zoom 2 it covers 68 pixels of the item.
                const double side = MarkerSprites::kMarkerSize * zoom;
                AppendSprite(m_dotQuads, QRectF(marker.Dot - QPointF(side / 2, side / 2), QSizeF(side, side)),
                             m_sprites.Marker(colour, chosen), m_sprites.Image().size());
            } else {
                // The edge pointer keeps 34 item pixels at any zoom; its sprite's tip faces +x and
                // is turned by the edge angle.
                const double side = MarkerSprites::kPointerSize;
                AppendSprite(
                    m_dotQuads, QRectF(marker.Edge.At - QPointF(side / 2, side / 2), QSizeF(side, side)),
                    m_sprites.Pointer(colour, chosen), m_sprites.Image().size(), marker.Edge.AngleDegrees);
            }
        }
    }

    QFont nameFont(m_fontFamily);
    nameFont.setPixelSize(12);
    nameFont.setWeight(QFont::Bold);
    QFont coordinateFont(m_fontFamily);
    coordinateFont.setPixelSize(10);
    coordinateFont.setWeight(QFont::DemiBold);
    // The text atlas holds glyphs of one scale, so a new scale clears it; before the first
    // SetStyle Height() is 0 and nothing is cleared.
    if (m_names.Height() > 0 && textScale != m_textScale) {
        // Glyphs of another size: the atlas starts again.
        m_glyphs.Clear();
    }
    m_textScale = textScale;
    m_names.SetStyle(nameFont, m_nameColor, textScale);
    m_coordinates.SetStyle(coordinateFont, m_coordinateColor, textScale);
    if (!BuildLabels()) {
        // The atlas filled up: it starts again with what this frame shows.
        m_glyphs.Clear();
        // The second result is not checked: labels that still do not fit are left out of this
        // frame.
        BuildLabels();
    }
}

bool PlayerMarkers::BuildLabels()
{
    const QList<MapPlayer>& players = m_map->Players()->Players();
    const std::vector<PlayerMarkerLayout::Marker>& markers = m_layout.Markers();
    const double zoom = m_layout.Zoom();
    m_badgeQuads.clear();
    m_textQuads.clear();
    // Counted afresh with the batches, so labelCount is the labels built for this frame.
    m_labelCount = 0;
    const double badgeTextWidth = MarkerSprites::kBadgeWidth - 2 * kBadgeTextInset;
    // Centres the coordinates in the badge: a text 12 high sits 18 + (20 − 12) / 2 = 22 below the
    // label point, before zoom.
    const double badgeTextTop = kBadgeTop + (MarkerSprites::kBadgeHeight - m_coordinates.Height()) / 2;
    bool complete = true;
    for (const bool chosen : {false, true}) {
        for (std::size_t i = 0; i < markers.size(); ++i) {
            const PlayerMarkerLayout::Marker& marker = markers[i];
            if (!marker.LabelShown || marker.Chosen != chosen) {
                continue;
            }
            ++m_labelCount;
            const MapPlayer& player = players.at(static_cast<qsizetype>(i));
            // Badge and text offsets are in map pixels and scale with the zoom, like the marker.
            const QPointF badge = marker.Label + QPointF(kBadgeInsetX, kBadgeTop) * zoom;
            AppendSprite(
                m_badgeQuads,
                QRectF(badge, QSizeF(MarkerSprites::kBadgeWidth, MarkerSprites::kBadgeHeight) * zoom),
                m_sprites.Badge(), m_sprites.Image().size());
            // A false result from Append is taken as a full glyph atlas; complete stays false from
            // the first failure.
            complete = m_names.Append(ShownText(player.Name, kShownNameChars), marker.Label,
                                      PlayerMarkerLayout::kLabelWidth, zoom, m_glyphs, m_textQuads) &&
                       complete;
            complete = m_coordinates.Append(MapTextFormat::CoordinateText(player.X, player.Z),
                                            marker.Label +
                                                QPointF(kBadgeInsetX + kBadgeTextInset, badgeTextTop) * zoom,
                                            badgeTextWidth, zoom, m_glyphs, m_textQuads) &&
                       complete;
            // Stops at the first failure; BuildQuads then clears the atlas and builds again.
            if (!complete) {
                return false;
            }
        }
    }
    return true;
}

QSGNode* PlayerMarkers::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (!m_map || !isVisible() || m_dotQuads.empty()) {
        // Nothing to draw, or hidden: what was drawn is given back.
        delete old;
        // Resetting the shown versions makes the next node take fresh textures; ~0 marks the glyph
        // atlas as never shown.
        m_shownSpriteVersion = 0;
        m_shownGlyphVersion = ~0ULL;
        return nullptr;
    }
    // The backend decides the node type; both paths share the versions and the m_quadsChanged
    // flag.
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (software) {
        auto* node = static_cast<PaintedMarkersNode*>(old);
        if (node == nullptr) {
            node = new PaintedMarkersNode(window());
            m_shownSpriteVersion = 0;
            m_shownGlyphVersion = ~0ULL;
        }
        // Only what the players cover is drawn again: where players keep to
        // part of the venue, the rest of the map is not repainted each frame.
        node->m_rect = (SpriteBounds(m_dotQuads) | SpriteBounds(m_badgeQuads) | SpriteBounds(m_textQuads))
                           .intersected(boundingRect());
        // Filtering only when the zoom differs from the atlas scale: at zoom 2 with scale 2 the
        // pictures are copied, at zoom 1.5 with scale 2 they are filtered.
        node->Smooth = std::abs(m_layout.Zoom() - m_textScale) > 1e-9;
        if (m_shownSpriteVersion != m_spriteVersion) {
            node->Sprites = QPixmap::fromImage(m_sprites.Image());
            m_shownSpriteVersion = m_spriteVersion;
        }
        // A null glyph image is skipped; its version stays unshown, so the next frame tries again.
        if (m_shownGlyphVersion != m_glyphs.Version() && !m_glyphs.Image().isNull()) {
            node->Glyphs = QPixmap::fromImage(m_glyphs.Image());
            m_shownGlyphVersion = m_glyphs.Version();
        }
        // The node gets its own copies of the batches, which render reads.
        if (m_quadsChanged) {
            node->Badges = m_badgeQuads;
            node->Text = m_textQuads;
            node->Dots = m_dotQuads;
            m_quadsChanged = false;
        }
        // Marked dirty each frame, so the renderer draws its rectangle again.
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }
    auto* node = static_cast<MarkersNode*>(old);
    if (node == nullptr) {
        node = new MarkersNode;
        m_shownSpriteVersion = 0;
        m_shownGlyphVersion = ~0ULL;
    }
    // Textures are set before the quads below, because SetQuads builds no vertices for a layer
    // without a texture.
    if (m_shownSpriteVersion != m_spriteVersion) {
        node->Sprites.reset(
            window()->createTextureFromImage(m_sprites.Image(), QQuickWindow::TextureHasAlphaChannel));
        node->Badges->SetTexture(node->Sprites.get());
        node->Dots->SetTexture(node->Sprites.get());
        m_shownSpriteVersion = m_spriteVersion;
    }
    if (m_shownGlyphVersion != m_glyphs.Version() && !m_glyphs.Image().isNull()) {
        node->Glyphs.reset(
            window()->createTextureFromImage(m_glyphs.Image(), QQuickWindow::TextureHasAlphaChannel));
        node->Text->SetTexture(node->Glyphs.get());
        m_shownGlyphVersion = m_glyphs.Version();
    }
    if (m_quadsChanged) {
        node->Badges->SetQuads(m_badgeQuads, m_sprites.Image().size());
        // Glyph quads are read against the square glyph atlas of kSide pixels.
        node->Text->SetQuads(m_textQuads, QSizeF(GlyphAtlas::kSide, GlyphAtlas::kSide));
        node->Dots->SetQuads(m_dotQuads, m_sprites.Image().size());
        m_quadsChanged = false;
    }
    return node;
}

QString PlayerMarkers::playerAt(double x, double y) const
{
    const int row = m_layout.PlayerAt(QPointF(x, y));
    // The row comes from the last placing, so it is checked against the model's current player
    // count before use.
    if (!m_map || row < 0 || row >= m_map->Players()->PlayerCount()) {
        return {};
    }
    return m_map->Players()->Players().at(row).Id;
}

bool PlayerMarkers::hoverAt(double x, double y)
{
    const int row = m_layout.PlayerAt(QPointF(x, y));
    SetHover(row);
    return row >= 0;
}

void PlayerMarkers::clearHover()
{
    // Row −1 always takes the clearing path of SetHover.
    SetHover(-1);
}

void PlayerMarkers::SetHover(int row)
{
    const std::vector<PlayerMarkerLayout::Marker>& markers = m_layout.Markers();
    // The row must be valid both in the model and in the last placing's markers.
    if (!m_map || row < 0 || row >= m_map->Players()->PlayerCount() ||
        static_cast<std::size_t>(row) >= markers.size()) {
        // hoverChanged fires only when a tooltip was shown.
        if (!m_hoverId.isEmpty()) {
            m_hoverId.clear();
            m_hoverName.clear();
            m_hoverTeam.clear();
            m_hoverCoordinates.clear();
            Q_EMIT hoverChanged();
        }
        return;
    }
    const MapPlayer& player = m_map->Players()->Players().at(row);
    const PlayerMarkerLayout::Marker& marker = markers[static_cast<std::size_t>(row)];
    m_hoverId = player.Id;
    m_hoverName = ShownText(player.Name, kShownNameChars);
    m_hoverTeam = ShownText(player.TeamId, kShownNameChars);
    m_hoverCoordinates = MapTextFormat::CoordinateText(player.X, player.Z);
    // The tooltip points at the dot when the player is in view, otherwise at the edge pointer.
    m_hoverPoint = marker.OnScreen ? marker.Dot : marker.Edge.At;
    Q_EMIT hoverChanged();
}
