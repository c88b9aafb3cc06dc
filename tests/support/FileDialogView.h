#pragma once

#include <QObject>
#include <QQuickItem>
#include <QStringList>

// Qt Quick's own view of an open file dialog: a private popup type, found by
// its class name among root's children, or null while none is open.
inline QObject* OpenFileDialogView(const QObject& root)
{
    for (QObject* o : root.findChildren<QObject*>()) {
        if (o->inherits("QQuickFileDialogImpl") && o->property("visible").toBool()) {
            return o;
        }
    }
    return nullptr;
}

inline void CollectVisibleTexts(QQuickItem* item, QStringList& out)
{
    if (!item->isVisible()) {
        return;
    }
    const QString text = item->property("text").toString();
    if (!text.isEmpty()) {
        out.append(text);
    }
    for (QQuickItem* child : item->childItems()) {
        CollectVisibleTexts(child, out);
    }
}

// Every visible text of the dialog's view: its title, files, buttons.
inline QStringList FileDialogTexts(QObject* view)
{
    QStringList out;
    for (const char* part : {"header", "contentItem", "footer"}) {
        if (auto* item = view->property(part).value<QQuickItem*>()) {
            CollectVisibleTexts(item, out);
        }
    }
    return out;
}
