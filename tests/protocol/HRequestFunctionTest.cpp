/*
 * Tests the registry that maps request types to wire function names and back again. A fresh
 * registry knows nothing until Init registers the open-library and close-library kinds. A later
 * Register cannot replace the name already held by a type, nor the type already held by a name,
 * yet a new name for a registered type is still found by the reverse lookup. The shared instance
 * must come already initialised.
 */
#include "protocol/HRequestFunction.h"

#include <gtest/gtest.h>

namespace {

struct OtherRequest
{
};

TEST(HRequestFunctionTest, InitRegistersTheBuiltInKinds)
{
    HRequestFunction registry;
    EXPECT_FALSE(registry.GetFunctionName<OpenLibraryRequest>());
    registry.Init();
    EXPECT_EQ(registry.GetFunctionName<OpenLibraryRequest>(), QStringLiteral("module/openLibrary"));
    EXPECT_EQ(registry.GetFunctionName<CloseLibraryRequest>(), QStringLiteral("module/closeLibrary"));
    EXPECT_FALSE(registry.GetFunctionName<OtherRequest>());
    // Init does not register deviceStatus, so the reverse lookup finds nothing for it.
    EXPECT_FALSE(registry.GetRequestType(QStringLiteral("module/deviceStatus")));
}

TEST(HRequestFunctionTest, FirstRegistrationWins)
{
    HRequestFunction registry;
    registry.Init();
    registry.Register<OpenLibraryRequest>(QStringLiteral("module/renamed"));
    registry.Register<OtherRequest>(QStringLiteral("module/closeLibrary"));

    EXPECT_EQ(registry.GetFunctionName<OpenLibraryRequest>(), QStringLiteral("module/openLibrary"));
    EXPECT_EQ(registry.GetRequestType(QStringLiteral("module/closeLibrary")),
              std::type_index(typeid(CloseLibraryRequest)));
    EXPECT_EQ(registry.GetRequestType(QStringLiteral("module/renamed")),
              std::type_index(typeid(OpenLibraryRequest)));
}

TEST(HRequestFunctionTest, SharedRegistryIsInitialised)
{
    EXPECT_EQ(HRequestFunction::Shared().GetFunctionName<OpenLibraryRequest>(),
              QStringLiteral("module/openLibrary"));
}

} // namespace
