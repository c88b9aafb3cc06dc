pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Quvan
import Quvan.ViewModels

// The map tab: the venue's boundary with its side lengths, the obstacles,
// the experience area, the locate point and every player, on a dark canvas
// that the wheel zooms about the pointer and a left-button drag pans. The
// view model projects everything into the size of "MapBorder"; zoom and pan
// are one transform on "MapContent" on top, so a snapshot moves markers
// without redrawing the venue.
Item {
    id: root

    // The live map view model; the hosting panel sets it, otherwise it is
    // taken from the main view model.
    required property PlayerMapViewModel viewModel

    // The content's scale and translation; never reset by reloads or resizes.
    property real zoom: 1.0
    property real panX: 0
    property real panY: 0
    property bool panning: false
    property real lastPointerX: 0
    property real lastPointerY: 0

    implicitWidth: 900
    implicitHeight: 620

    function updateMapSize() {
        if (mapBorder.width > 0 && mapBorder.height > 0)
            root.viewModel.SetMapSize(mapBorder.width, mapBorder.height);
    }

    // Sets the zoom, keeping the content point under (px, py) where it is.
    function zoomAt(px, py, target) {
        const clamped = Math.min(Theme.mapZoom.max, Math.max(Theme.mapZoom.min, target));
        if (Math.abs(clamped - zoom) < 0.0001)
            return;
        panX = px - (px - panX) / zoom * clamped;
        panY = py - (py - panY) / zoom * clamped;
        zoom = clamped;
    }

    // Polygons arrive open; the outline joins the last point to the first.
    function closedPath(points) {
        const path = [];
        if (!points || points.length === 0)
            return path;
        for (let i = 0; i < points.length; ++i)
            path.push(points[i]);
        path.push(points[0]);
        return path;
    }

    onViewModelChanged: updateMapSize()
    Component.onCompleted: updateMapSize()
    // Coming back to the tab: measured once the layout has settled.
    onVisibleChanged: if (visible) remeasure.restart()
    Timer {
        id: remeasure
        interval: 0
        onTriggered: root.updateMapSize()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 0

            StyledText {
                styleClass: "section-header"
                text: "大空间地图定位"
            }
            Item { Layout.preferredWidth: 16 }
            Row {
                Layout.alignment: Qt.AlignVCenter
                spacing: 8
                Rectangle {
                    width: 8
                    height: 8
                    radius: 4
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.map.playerCountDot
                }
                StyledText {
                    objectName: "playerCountText"
                    text: "玩家 " + (root.viewModel.PlayerCount)
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    color: Theme.map.playerCountText
                }
            }
            StyledText {
                objectName: "mapStatusText"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                horizontalAlignment: Text.AlignRight
                text: root.viewModel.MapStatus
                font.pixelSize: 10
                color: Theme.map.statusText
                elide: Text.ElideRight
            }
        }

        Item { Layout.preferredHeight: 13 }

        Rectangle {
            id: mapBorder
            objectName: "MapBorder"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.map.background
            radius: Theme.map.radius
            clip: true

            onWidthChanged: root.updateMapSize()
            onHeightChanged: root.updateMapSize()

            Rectangle {
                anchors.fill: parent
                color: Theme.map.background
            }

            // A fixed faint grid: it does not follow zoom and pan.
            Item {
                anchors.fill: parent
                opacity: Theme.map.gridOpacity
                Repeater {
                    model: Theme.map.gridCells - 1
                    Rectangle {
                        required property int index
                        x: Math.round(mapBorder.width * (index + 1) / Theme.map.gridCells)
                        width: 1
                        height: mapBorder.height
                        color: Theme.map.gridLine
                    }
                }
                Repeater {
                    model: Theme.map.gridCells - 1
                    Rectangle {
                        required property int index
                        y: Math.round(mapBorder.height * (index + 1) / Theme.map.gridCells)
                        width: mapBorder.width
                        height: 1
                        color: Theme.map.gridLine
                    }
                }
            }

            Item {
                id: mapContent
                objectName: "MapContent"
                width: mapBorder.width
                height: mapBorder.height
                // A content point c is drawn at c * zoom + pan.
                transformOrigin: Item.TopLeft
                scale: root.zoom
                x: root.panX
                y: root.panY

                Item {
                    objectName: "venueLayer"
                    anchors.fill: parent
                    visible: root.viewModel.HasMapBoundary

                    Shape {
                        objectName: "boundaryShape"
                        anchors.fill: parent
                        asynchronous: true
                        ShapePath {
                            strokeColor: Theme.map.boundary
                            strokeWidth: Theme.map.boundaryWidth
                            fillColor: "transparent"
                            joinStyle: ShapePath.RoundJoin
                            PathPolyline { path: root.closedPath(root.viewModel.BoundaryPoints) }
                        }
                    }
                    Repeater {
                        model: root.viewModel.Obstacles
                        Shape {
                            id: obstacle
                            required property MapPolygonViewModel item
                            anchors.fill: parent
                            ShapePath {
                                strokeColor: Theme.map.areaStroke
                                strokeWidth: Theme.map.areaStrokeWidth
                                fillColor: Theme.map.areaFill
                                PathPolyline { path: root.closedPath(obstacle.item.Points) }
                            }
                        }
                    }
                }

                Repeater {
                    objectName: "sideLabels"
                    model: root.viewModel.BoundarySegmentLabels
                    Rectangle {
                        id: sideLabel
                        required property MapSegmentLabelViewModel item
                        x: item.X
                        y: item.Y
                        width: Math.max(Theme.map.sideLabelMinWidth, sideText.implicitWidth + 6)
                        height: Theme.map.sideLabelHeight
                        radius: Theme.map.sideLabelRadius
                        color: Theme.map.sideLabelBackground
                        StyledText {
                            id: sideText
                            anchors.centerIn: parent
                            text: sideLabel.item.Text
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: Theme.map.sideLabelText
                        }
                    }
                }

                Shape {
                    objectName: "experienceArea"
                    anchors.fill: parent
                    ShapePath {
                        strokeColor: Theme.map.areaStroke
                        strokeWidth: Theme.map.areaStrokeWidth
                        fillColor: Theme.map.areaFill
                        PathPolyline { path: root.closedPath(root.viewModel.ExperienceAreaPoints) }
                    }
                }

                Item {
                    objectName: "locateLayer"
                    anchors.fill: parent
                    visible: root.viewModel.HasLocatePoint

                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: Theme.map.locate
                            strokeWidth: Theme.map.locateLineWidth
                            fillColor: "transparent"
                            capStyle: ShapePath.RoundCap
                            startX: root.viewModel.LocateVectorStart.x
                            startY: root.viewModel.LocateVectorStart.y
                            PathLine {
                                x: root.viewModel.LocateVectorEnd.x
                                y: root.viewModel.LocateVectorEnd.y
                            }
                        }
                    }
                    Shape {
                        anchors.fill: parent
                        ShapePath {
                            strokeColor: "transparent"
                            fillColor: Theme.map.locate
                            PathPolyline { path: root.viewModel.LocateArrowPoints }
                        }
                    }
                    Rectangle {
                        x: root.viewModel.LocatePointX
                        y: root.viewModel.LocatePointY
                        width: Theme.map.locateMarkerSize
                        height: Theme.map.locateMarkerSize
                        radius: width / 2
                        color: Theme.map.locate
                    }
                    StyledText {
                        x: root.viewModel.LocateLabelX
                        y: root.viewModel.LocateLabelY
                        text: "大空间定位点"
                        font.pixelSize: 12
                        font.weight: Font.Bold
                        color: Theme.map.locateLabelText
                    }
                }

                StyledText {
                    x: 346
                    y: 133
                    text: "内容调度体验区域"
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.map.areaTitleText
                }
                StyledText {
                    x: 108
                    y: 191
                    text: root.viewModel.SizeLabelText
                    font.pixelSize: 14
                    font.weight: Font.Bold
                    color: Theme.map.sizeLabelText
                }

                // One marker per player; a move changes the row's values in
                // place, so the marker is moved, never rebuilt.
                Repeater {
                    objectName: "playerMarkers"
                    model: root.viewModel.Players
                    Item {
                        id: marker
                        required property string playerName
                        required property string coordinateText
                        required property real labelCanvasX
                        required property real labelCanvasY
                        objectName: "playerMarker"
                        x: labelCanvasX
                        y: labelCanvasY
                        width: 116
                        height: 74

                        StyledText {
                            width: 116
                            height: 18
                            horizontalAlignment: Text.AlignHCenter
                            text: marker.playerName
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: Theme.map.playerName
                            elide: Text.ElideRight
                        }
                        Rectangle {
                            x: (116 - width) / 2
                            y: 18
                            width: 96
                            height: 20
                            radius: Theme.map.badgeRadius
                            color: Theme.map.badgeBackground
                            StyledText {
                                anchors.fill: parent
                                anchors.leftMargin: 5
                                anchors.rightMargin: 5
                                anchors.topMargin: 1
                                anchors.bottomMargin: 1
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: marker.coordinateText
                                font.pixelSize: 10
                                font.weight: Font.DemiBold
                                color: Theme.map.badgeText
                            }
                        }
                        Rectangle {
                            x: (116 - width) / 2
                            y: 38
                            width: 28
                            height: 28
                            radius: 14
                            opacity: Theme.map.haloOpacity
                            color: Theme.map.playerDot
                            border.color: Theme.map.playerDot
                            border.width: 1
                        }
                        Rectangle {
                            objectName: "playerDot"
                            x: (116 - width) / 2
                            y: 47
                            width: 10
                            height: 10
                            radius: 5
                            color: Theme.map.playerDot
                            border.color: Theme.map.playerDotBorder
                            border.width: 2
                        }
                    }
                }
            }

            StyledText {
                objectName: "noPlayersText"
                anchors.centerIn: parent
                visible: !root.viewModel.HasPlayers
                text: "暂无在线玩家"
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Theme.map.emptyText
            }

            // Wheel zoom about the pointer and left-button pan; other buttons
            // pass through untouched.
            MouseArea {
                objectName: "mapPointerArea"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                onWheel: wheel => {
                    root.zoomAt(wheel.x, wheel.y, root.zoom * (wheel.angleDelta.y > 0 ? Theme.mapZoom.step
                                                                                      : 1 / Theme.mapZoom.step));
                    wheel.accepted = true;
                }
                onPressed: mouse => {
                    root.panning = true;
                    root.lastPointerX = mouse.x;
                    root.lastPointerY = mouse.y;
                }
                onPositionChanged: mouse => {
                    if (!root.panning)
                        return;
                    root.panX += mouse.x - root.lastPointerX;
                    root.panY += mouse.y - root.lastPointerY;
                    root.lastPointerX = mouse.x;
                    root.lastPointerY = mouse.y;
                }
                onReleased: root.panning = false
                onCanceled: root.panning = false
            }
        }
    }
}
