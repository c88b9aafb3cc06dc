#pragma once

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>

// Keeps labels from covering each other, as map programs do: boxes of one
// size are offered in order of priority, and each is taken only when it
// overlaps none taken before. Two boxes overlap when their top-left corners
// are closer than the box's width across and its height down. Each offer
// costs a look at the boxes taken in nine grid cells, so thinning n labels
// is linear in n.
class LabelThinning
{
public:
    explicit LabelThinning(QSizeF box);

    // Takes the box at topLeft when it overlaps none taken; says whether it did.
    bool Offer(QPointF topLeft);
    // Takes the box at topLeft whatever it overlaps (a label that must
    // show); later offers keep clear of it. False only for a point that is
    // not finite.
    bool Take(QPointF topLeft);
    int Taken() const { return m_taken; }

private:
    QSizeF m_box;
    QHash<quint64, QList<QPointF>> m_cells;
    int m_taken = 0;
};
