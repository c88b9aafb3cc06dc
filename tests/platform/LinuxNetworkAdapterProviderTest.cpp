/*
 * Checks the platform adapter list against what a Linux host always has. There must be a loopback
 * adapter named lo that is up, typed as loopback, has a description and holds 127.0.0.1. Across
 * the whole list, no adapter name may repeat and every unicast address must be IPv4 or IPv6.
 */
#include "platform/PlatformNetworkAdapterProvider.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Every Linux system, a private network namespace included, has the loopback
// adapter; it is the one adapter whose details a test can rely on.
TEST(LinuxNetworkAdapterProviderTest, ListsTheLoopbackAdapterAsLoopbackWithItsAddress)
{
    const auto provider = CreatePlatformNetworkAdapterProvider();
    const QList<NetworkAdapter> adapters = provider->Adapters();

    // Points into adapters, so it is valid only while that list lives; if lo appeared twice the
    // last one would win, which the second test rules out.
    const NetworkAdapter* loopback = nullptr;
    for (const NetworkAdapter& adapter : adapters) {
        if (adapter.name == QStringLiteral("lo")) {
            loopback = &adapter;
        }
    }
    ASSERT_NE(loopback, nullptr);
    EXPECT_EQ(loopback->type, NetworkAdapter::Type::Loopback);
    EXPECT_TRUE(loopback->isUp);
    EXPECT_TRUE(loopback->unicastAddresses.contains(QHostAddress(QStringLiteral("127.0.0.1"))));
    EXPECT_FALSE(loopback->description.isEmpty());
}

TEST(LinuxNetworkAdapterProviderTest, ListsEachAdapterOnceWithAllItsAddresses)
{
    const QList<NetworkAdapter> adapters = CreatePlatformNetworkAdapterProvider()->Adapters();
    QSet<QString> names;
    for (const NetworkAdapter& adapter : adapters) {
        EXPECT_FALSE(names.contains(adapter.name)) << adapter.name.toStdString();
        names.insert(adapter.name);
        for (const QHostAddress& address : adapter.unicastAddresses) {
            EXPECT_TRUE(address.protocol() == QAbstractSocket::IPv4Protocol ||
                        address.protocol() == QAbstractSocket::IPv6Protocol);
        }
    }
}

} // namespace
