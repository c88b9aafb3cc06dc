#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <utility>

// Base of every view model: a property setter assigns and notifies only
// when the value really changes (QString compares ordinally).
class ObservableObject : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

protected:
    // Assigns value to field; emits each of the given change signals when
    // the value differed. Returns whether it changed.
    template <typename Derived, typename T, typename U, typename... Signals>
    bool SetProperty(T& field, U&& value, Signals... changed)
    {
        if (field == value) {
            return false;
        }
        field = std::forward<U>(value);
        (Q_EMIT(static_cast<Derived*>(this)->*changed)(), ...);
        return true;
    }
};

// Convenience for a view model class: SET_PROPERTY(m_field, value, &Class::FieldChanged).
#define SET_PROPERTY(field, value, ...)                                                                      \
    SetProperty<std::remove_pointer_t<decltype(this)>>(field, value, __VA_ARGS__)
