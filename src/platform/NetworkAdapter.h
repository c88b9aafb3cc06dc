#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

// One network adapter as the operating system lists it.
struct NetworkAdapter
{
    enum class Type
    {
        Ethernet,
        Wireless,
        Loopback,
        Other
    };

    QString name;
    QString description;
    Type type = Type::Other;
    bool isUp = false;
    QList<QHostAddress> unicastAddresses; // in the order the system lists them
};
