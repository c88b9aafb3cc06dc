#pragma once

#include <QtQml/qqmlregistration.h>

#include "map/MapViewport.h"
#include "viewmodels/ObservableObject.h"

// The operator's zoom and pan over the live map: a canvas point c is shown
// at c * Zoom + Pan in the map area. The wheel zooms about the pointer
// (clamped to [0.5, 4]), a drag pans; neither is ever reset, so both outlive
// map loads and size changes.
class MapViewportViewModel final : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(double Zoom READ Zoom NOTIFY ViewportChanged)
    Q_PROPERTY(double PanX READ PanX NOTIFY ViewportChanged)
    Q_PROPERTY(double PanY READ PanY NOTIFY ViewportChanged)
public:
    // Made by the live map, which owns it.
    explicit MapViewportViewModel(QObject* parent) : ObservableObject(parent) {}

    // Zooms by factor about a point of the map area, keeping the point under it in place.
    Q_INVOKABLE void ZoomBy(double x, double y, double factor);
    Q_INVOKABLE void PanBy(double dx, double dy);

    double Zoom() const { return m_viewport.Zoom(); }
    double PanX() const { return m_viewport.Pan().x(); }
    double PanY() const { return m_viewport.Pan().y(); }
    const MapViewport& Viewport() const { return m_viewport; }

Q_SIGNALS:
    void ViewportChanged();

private:
    MapViewport m_viewport;
};
