#pragma once

#include <QtQml/qqmlregistration.h>

#include "viewmodels/ObservableObject.h"

#include <QString>

// One side-length label of the venue boundary: its text ("10m") and the
// canvas position of its top-left corner.
// Not final: Qt 6.4 registers a default-constructible QML type by deriving from it.
class MapSegmentLabelViewModel : public ObservableObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the console, not by views")
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(double X READ X WRITE SetX NOTIFY XChanged)
    Q_PROPERTY(double Y READ Y WRITE SetY NOTIFY YChanged)
public:
    using ObservableObject::ObservableObject;

    QString Text() const { return m_text; }
    void SetText(const QString& value)
    {
        SET_PROPERTY(m_text, value, &MapSegmentLabelViewModel::TextChanged);
    }
    double X() const { return m_x; }
    void SetX(double value) { SET_PROPERTY(m_x, value, &MapSegmentLabelViewModel::XChanged); }
    double Y() const { return m_y; }
    void SetY(double value) { SET_PROPERTY(m_y, value, &MapSegmentLabelViewModel::YChanged); }

Q_SIGNALS:
    void TextChanged();
    void XChanged();
    void YChanged();

private:
    QString m_text = QStringLiteral("");
    double m_x = 0;
    double m_y = 0;
};
