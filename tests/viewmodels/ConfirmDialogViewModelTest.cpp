/*
 * Checks ConfirmDialogViewModel's two commands. A parameterised test runs confirm or cancel with
 * each action either installed or missing, and expects three things: the dialog hidden, hidden
 * before the action runs, and only the matching action run once. A second test lets the confirm
 * action install a new action and reopen the dialog, and the next confirm must use the new action.
 * A third test checks that SetMessage emits MessageChanged only when the text differs.
 */
#include "viewmodels/ConfirmDialogViewModel.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One row of the parameter table: which command to press, which actions to install, and how many
// runs each counter must end with.
struct ConfirmCase
{
    const char* name;
    bool confirm; // press "确定" rather than "取消"
    bool withConfirmAction;
    bool withCancelAction;
    int expectedConfirmRuns;
    int expectedCancelRuns;
};

// Lets gtest print a case by its name in failure messages instead of dumping its bytes.
void PrintTo(const ConfirmCase& c, std::ostream* os)
{
    *os << c.name;
}

class ConfirmDialogActionTest : public ::testing::TestWithParam<ConfirmCase>
{
};

TEST_P(ConfirmDialogActionTest, HidesThenRunsTheMatchingAction)
{
    const ConfirmCase& c = GetParam();
    ConfirmDialogViewModel dialog;
    int confirmRuns = 0;
    int cancelRuns = 0;
    // Holds what IsVisible returned inside whichever action ran; if no action runs it stays false,
    // so the hidden-before-running check is met trivially.
    bool visibleWhileRunning = false;
    if (c.withConfirmAction) {
        dialog.SetConfirmAction([&] {
            ++confirmRuns;
            visibleWhileRunning = dialog.IsVisible();
        });
    }
    if (c.withCancelAction) {
        dialog.SetCancelAction([&] {
            ++cancelRuns;
            visibleWhileRunning = dialog.IsVisible();
        });
    }
    dialog.SetMessage(QStringLiteral("确定关闭该队伍吗？"));
    dialog.SetIsVisible(true);

    (c.confirm ? dialog.ConfirmCommand() : dialog.CancelCommand())->Execute();

    EXPECT_FALSE(dialog.IsVisible());
    EXPECT_FALSE(visibleWhileRunning) << "the dialog is hidden before the action runs";
    EXPECT_EQ(confirmRuns, c.expectedConfirmRuns);
    EXPECT_EQ(cancelRuns, c.expectedCancelRuns);
}

// In both WithoutAction cases only the pressed command's action is missing and the other is
// installed, so both counters must stay 0: the other action never runs in its place.
INSTANTIATE_TEST_SUITE_P(Cases, ConfirmDialogActionTest,
                         ::testing::Values(ConfirmCase{"ConfirmRunsConfirm", true, true, true, 1, 0},
                                           ConfirmCase{"CancelRunsCancel", false, true, true, 0, 1},
                                           ConfirmCase{"ConfirmWithoutAction", true, false, true, 0, 0},
                                           ConfirmCase{"CancelWithoutAction", false, true, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfirmDialogViewModelTest, AnActionMayReopenTheDialogWithNewActions)
{
    ConfirmDialogViewModel dialog;
    int secondRuns = 0;
    dialog.SetConfirmAction([&] {
        dialog.SetConfirmAction([&] { ++secondRuns; });
        dialog.SetIsVisible(true);
    });
    dialog.SetIsVisible(true);
    // The action runs after the hide, so its SetIsVisible(true) comes last and the dialog ends
    // visible.
    dialog.ConfirmCommand()->Execute();
    EXPECT_TRUE(dialog.IsVisible());
    dialog.ConfirmCommand()->Execute();
    // One run here means the replacement installed inside the first action is what the second
    // Execute used.
    EXPECT_EQ(secondRuns, 1);
}

TEST(ConfirmDialogViewModelTest, SettersNotifyOnlyOnChange)
{
    ConfirmDialogViewModel dialog;
    int messageChanges = 0;
    QObject::connect(&dialog, &ConfirmDialogViewModel::MessageChanged, [&] { ++messageChanges; });
    dialog.SetMessage(QStringLiteral("a"));
    dialog.SetMessage(QStringLiteral("a"));
    dialog.SetMessage(QStringLiteral("A"));
    // The repeated "a" emits nothing; the comparison is case-sensitive, so "A" counts as the
    // second change.
    EXPECT_EQ(messageChanges, 2);
}

} // namespace
