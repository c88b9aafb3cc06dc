#pragma once

#include "viewmodels/ViewModelListModel.h"

#include <QList>

// A ViewModelListModel whose rows are all of one view model type, with typed
// access for the panel that fills it. The view sees the plain list.
template <typename T> class ViewModelList : public ViewModelListModel
{
public:
    using ViewModelListModel::ViewModelListModel;

    T* At(int index) const { return static_cast<T*>(ViewModelListModel::At(index)); }
    int IndexOf(const T* item) const { return ViewModelListModel::IndexOf(item); }
    void Append(T* item) { ViewModelListModel::Append(item); }
    void Insert(int index, T* item) { ViewModelListModel::Insert(index, item); }
    void AppendAll(const QList<T*>& items)
    {
        QList<QObject*> objects;
        objects.reserve(items.size());
        for (T* item : items) {
            objects.append(item);
        }
        ViewModelListModel::AppendAll(objects);
    }
    QList<T*> Items() const
    {
        QList<T*> items;
        items.reserve(Count());
        for (QObject* item : ViewModelListModel::Items()) {
            items.append(static_cast<T*>(item));
        }
        return items;
    }
};
