/*
 * Loads the log overlay's QML over a real LogViewModel and reaches into its text box's
 * QTextDocument. It checks that appending and trimming during flushes leave no undo or redo
 * history, and that the document matches the view model's content. It also checks that clearing
 * empties the document.
 */
#include "app/App.h"
#include "support/RecordingLogService.h"
#include "viewmodels/LogViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTextDocument>

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QUrl kControl(QStringLiteral("qrc:/Quvan/controls/LogControl.qml"));

// The log overlay over a real view model; flushes are called by the test.
class LogControlTest : public ::testing::Test
{
protected:
    // Basic style and the software renderer let the QML load without a platform style or GPU.
    static void SetUpTestSuite()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }

    void SetUp() override
    {
        // The overlay is made visible before the component is created.
        viewModel.SetIsVisible(true);
        PrepareQmlEngine(engine);
        QQmlComponent component(&engine, kControl);
        // The view model is passed as an initial property so bindings see it from creation; each
        // QML error is reported before the null check.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue(&viewModel)}})));
        for (const auto& e : component.errors()) {
            ADD_FAILURE() << e.toString().toStdString();
        }
        ASSERT_NE(root, nullptr);
        // The text box is found by objectName, and its QTextDocument is what every test inspects.
        auto* text = root->findChild<QObject*>(QStringLiteral("logText"));
        ASSERT_NE(text, nullptr);
        auto* quickDocument = text->property("textDocument").value<QQuickTextDocument*>();
        ASSERT_NE(quickDocument, nullptr);
        document = quickDocument->textDocument();
        ASSERT_NE(document, nullptr);
    }

    // Some entries span several lines; every flush passes the bound, so
    // each one trims the oldest text.
    void LogAndFlush(int flushes)
    {
        for (int flush = 0; flush < flushes; ++flush) {
            // 300 lines of about 160 characters each per flush; every 50th line (six per flush)
            // gets a second line. logged keeps counting across flushes so each line stays unique.
            for (int i = 0; i < 300; ++i) {
                log.Log(QStringLiteral("line %1 ").arg(logged++) + QString(150, QLatin1Char('z')) +
                        (i % 50 == 0 ? QStringLiteral("\r\ncontinued") : QString()));
            }
            viewModel.FlushLogs();
        }
    }

    RecordingLogService log;
    LogViewModel viewModel{log, std::chrono::hours(1)};
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
    QTextDocument* document = nullptr;
    int logged = 0;
};

TEST_F(LogControlTest, TheTextBoxKeepsNoUndoHistoryOfWhatItAppendsAndTrims)
{
    EXPECT_FALSE(document->isUndoRedoEnabled());
    LogAndFlush(20);
    EXPECT_EQ(document->availableUndoSteps(), 0);
    EXPECT_EQ(document->availableRedoSteps(), 0);
    // Carriage returns are removed on both sides, so only the text itself is compared, not
    // line-ending style.
    EXPECT_TRUE(document->toPlainText().remove(QLatin1Char('\r')) ==
                viewModel.LogContent().remove(QLatin1Char('\r')));
}

TEST_F(LogControlTest, ClearingEmptiesTheDocumentAndLaterLinesStartAfresh)
{
    LogAndFlush(5);
    viewModel.ClearLogCommand()->Execute();
    EXPECT_TRUE(document->isEmpty());
    EXPECT_EQ(document->availableUndoSteps(), 0);
    log.Log(QStringLiteral("after"));
    viewModel.FlushLogs();
    // After a clear the document holds only the new line, with its level prefix and trailing
    // newline.
    EXPECT_EQ(document->toPlainText(), QStringLiteral("[INFO] after\n"));
}

} // namespace
