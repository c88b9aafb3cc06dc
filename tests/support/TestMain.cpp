#include <QGuiApplication>
#include <gtest/gtest.h>

// Tests run with a Qt application object so that event loops, timers and
// queued connections behave as in the console; no display is needed.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests, as CTest's discovery does after each link, needs no
    // Qt application, and so prints none of its start-up warnings.
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS();
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
