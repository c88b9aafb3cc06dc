/*
 * Lists the Linux network adapters from getifaddrs, which gives one entry per address. Entries are
 * merged by name in first-seen order, and only IPv4 and IPv6 addresses are kept. Type, description
 * and up state are set once, from the first entry and the adapter's /sys/class/net folder.
 */
#include "platform/linux/LinuxNetworkAdapterProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <ifaddrs.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

const QString kSysClassNet = QStringLiteral("/sys/class/net/");

// The loopback flag is checked first. The wireless and phy80211 entries are checked before the ARP
// type, because wireless adapters also report the Ethernet hardware type.
NetworkAdapter::Type AdapterType(const QString& name, unsigned int flags)
{
    if (flags & IFF_LOOPBACK) {
        return NetworkAdapter::Type::Loopback;
    }
    const QString folder = kSysClassNet + name;
    if (QFileInfo::exists(folder + QStringLiteral("/wireless")) ||
        QFileInfo::exists(folder + QStringLiteral("/phy80211"))) {
        return NetworkAdapter::Type::Wireless;
    }
    QFile typeFile(folder + QStringLiteral("/type"));
    if (typeFile.open(QIODevice::ReadOnly)) {
        bool ok = false;
        // A type file that cannot be read or is not a number leaves the adapter as Other.
        const int arpType = typeFile.readAll().trimmed().toInt(&ok);
        if (ok && arpType == ARPHRD_ETHER) {
            return NetworkAdapter::Type::Ethernet;
        }
        if (ok && arpType == ARPHRD_LOOPBACK) {
            return NetworkAdapter::Type::Loopback;
        }
    }
    return NetworkAdapter::Type::Other;
}

QString AdapterDescription(const QString& name)
{
    // The last part of the driver link's target is the description, so a target ending in
    // drivers/igb gives "igb". An adapter with no such link, such as a virtual one, is described
    // by its name.
    const QFileInfo driver(kSysClassNet + name + QStringLiteral("/device/driver"));
    const QString target = driver.symLinkTarget();
    if (!target.isEmpty()) {
        return QFileInfo(target).fileName();
    }
    return name;
}

struct IfAddrsDeleter
{
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

} // namespace

QList<NetworkAdapter> LinuxNetworkAdapterProvider::Adapters() const
{
    ifaddrs* raw = nullptr;
    if (getifaddrs(&raw) != 0) {
        throw std::runtime_error(std::string("getifaddrs failed: ") + std::strerror(errno));
    }
    // The unique_ptr frees the list with freeifaddrs on every way out, including an exception
    // thrown while the list is walked.
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);

    // getifaddrs yields one entry per address; adapters are merged by name in
    // first-seen order.
    QList<NetworkAdapter> adapters;
    for (const ifaddrs* entry = list.get(); entry; entry = entry->ifa_next) {
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        NetworkAdapter* adapter = nullptr;
        for (NetworkAdapter& known : adapters) {
            if (known.name == name) {
                adapter = &known;
                break;
            }
        }
        if (!adapter) {
            NetworkAdapter created;
            created.name = name;
            created.description = AdapterDescription(name);
            created.type = AdapterType(name, entry->ifa_flags);
            // Operationally up: administratively up and the link is running.
            created.isUp = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
            adapters.append(created);
            adapter = &adapters.last();
        }
        // An entry with no address, or with a family other than IPv4 or IPv6 (such as a link-layer
        // entry), still creates the adapter but adds no address to it.
        if (entry->ifa_addr &&
            (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6)) {
            adapter->unicastAddresses.append(QHostAddress(entry->ifa_addr));
        }
    }
    return adapters;
}
