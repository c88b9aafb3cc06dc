// A headset that writes line breaks, terminal escapes, C1 controls or
// bidirectional overrides into its messages forges no line of the run log:
// every entry the console writes for it is one line of the file, starting
// with the console's own level and time, with the peer's text escaped.
#include "protocol/DisplayText.h"
#include "services/HmdDeviceService.h"
#include "services/LogService.h"
#include "support/EventLoopWait.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;

// One forged headset message: name labels the test, line holds the raw bytes sent before CR LF,
// and shown holds the escaped text the log must contain.
struct ForgeryCase
{
    const char* name;
    QByteArray line; // sent with CR LF
    QString shown;   // what the log line must hold
};

class LogForgeryTest : public ::testing::TestWithParam<ForgeryCase>
{
protected:
    // The service runs on its own QThread and listens on localhost with port 0, so the system
    // picks a free port, which the test reads back through ListeningPort.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        thread.start();
        HmdDeviceService::Options options;
        options.bindAddress = QHostAddress(QHostAddress::LocalHost);
        options.port = 0;
        options.requestTimeout = 300ms;
        options.newUuid = [] { return QStringLiteral("a7"); };
        service = std::make_unique<HmdDeviceService>(log, &thread, options);
        service->StartSocket();
    }
    // The service is destroyed while its thread is still running; only then is the thread asked to
    // quit and waited for.
    void TearDown() override
    {
        service.reset();
        thread.quit();
        thread.wait();
    }
    QByteArray LogFile() const
    {
        QFile file(QDir(folder.path()).filePath(log.LogFilePath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // folder is declared before log, so it exists when log is built from its path and is destroyed
    // after log.
    QTemporaryDir folder;
    // A fixed clock gives every entry the same stamp, which the entry pattern in the test matches
    // literally.
    LogService log{folder.path(), [] { return QDateTime(QDate(2024, 5, 1), QTime(14, 4, 2, 517)); }};
    QThread thread;
    std::unique_ptr<HmdDeviceService> service;
};

TEST_P(LogForgeryTest, EveryEntryIsOneLineOfTheConsolesOwn)
{
    QTcpSocket headset;
    headset.connectToHost(QHostAddress::LocalHost, service->ListeningPort());
    ASSERT_TRUE(headset.waitForConnected(5000));
    // The CR LF ends the message, so any CR, LF or tab inside the line stays part of the message
    // itself.
    headset.write(GetParam().line + "\r\n");
    ASSERT_TRUE(headset.waitForBytesWritten(5000));
    // The escaped form may appear some time after the write, because the writer works on its own
    // thread; on timeout the whole file is printed.
    ASSERT_TRUE(WaitUntil([&] { return QString::fromUtf8(LogFile()).contains(GetParam().shown); }))
        << LogFile().toStdString();

    // Every line of the file is an entry of its own, as the console wrote it.
    const QRegularExpression entry(QStringLiteral(
        R"(^\[(INFO|WARNING|ERROR)\] 2024-05-01 14:04:02\.517 (HMD Server started on |Client connected: |VRID: 1 Received response: |Error processing message: ))"));
    // Each line must start with one of three levels, the fixed stamp and one of four message
    // openings the console writes, so a line begun by the peer's text cannot match.
    const QByteArray bytes = LogFile();
    // The file starts with a UTF-8 byte order mark, which is cut off before decoding.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.sliced(3));
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // chopped(2) drops the final CR LF, so the split yields no empty last entry and the line count
    // matches the number of entries.
    const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        EXPECT_TRUE(entry.match(line).hasMatch()) << line.toStdString();
        // DisplayText must leave the line unchanged, so no character in it still needs escaping
        // for display.
        EXPECT_EQ(DisplayText(line), line) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogForgeryTest,
    ::testing::Values(
        ForgeryCase{"LineFeedBetweenTokens",
                    R"({"response":{"uuid":"h1","code":0},)"
                    "\n"
                    R"("[ERROR] 2024-05-01 14:04:02.517 Forged":0})",
                    QStringLiteral(R"(,\n"[ERROR] 2024-05-01 14:04:02.517 Forged":0})")},
        ForgeryCase{"CarriageReturnBetweenTokens",
                    R"({"response":{"uuid":"h2","code":0},)"
                    "\r"
                    R"("[ERROR] Forged":0})",
                    QStringLiteral(R"(,\r"[ERROR] Forged":0})")},
        ForgeryCase{"TabBetweenTokens", "{\"response\":\t{\"uuid\":\"h3\",\"code\":0}}",
                    QStringLiteral(R"({"response":\t{"uuid":"h3")")},
        ForgeryCase{
            "DeleteC1AndBidirectionalCharactersInAString",
            QStringLiteral("{\"response\":{\"uuid\":\"h4\",\"message\":\"\x7F \u0085 \u009B "
                           "\u202Egnp.exe\u202C \u2066x\u2069 \u2028\u2029\"}}")
                .toUtf8(),
            QStringLiteral(R"("message":"\x7F \x85 \x9B \u202Egnp.exe\u202C \u2066x\u2069 \u2028\u2029"})")},
        ForgeryCase{"TerminalEscapeInALineTheConsoleCannotRead",
                    "{\"response\":{\"uuid\":\"h5\",\"message\":\"\x1B[2J\x1B[31mred\x07\"}}",
                    QStringLiteral("Error processing message: ")}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
