// Log panel cost per 200 ms flush.
//
// BM_LogPanelFlush/N: N distinct lines of about 120 characters arrive, then
// one flush, with the rows already at their bound (LogLineListModel).
// shown_rows is the number of rows after the last flush.
// BM_LogTextBox_Rebind / BM_LogTextBox_Edit: the text box itself, holding
// 50,000 characters, taking one flush of 3 new lines either as a whole new
// text (a binding to the full log text) or as an edit (cut at the front,
// append at the end), laid out each time.
#include "services/ILogService.h"
#include "viewmodels/LogViewModel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

class SilentLog final : public ILogService
{
public:
    void Log(const QString& message) override { Q_EMIT OnLinesLogged(QStringList{message}); }
    void LogWarning(const QString& message) override { Q_EMIT OnLinesLogged(QStringList{message}); }
    void LogError(const QString& message) override { Q_EMIT OnLinesLogged(QStringList{message}); }
    QString LogFilePath() const override { return {}; }
    QCoro::Task<LogExport> ExportLog() override { co_return LogExport{}; }
};

const QString kLine = QStringLiteral("[INFO] 2026-01-02 03:04:05.006 ") + QString(89, QLatin1Char('x'));

void BM_LogPanelFlush(benchmark::State& state)
{
    SilentLog log;
    LogViewModel panel(log, std::chrono::hours(1));
    // Distinct lines: repeated ones would fold into one row.
    std::int64_t n = 0;
    for (int i = 0; i < 3000; ++i) {
        log.Log(kLine + QString::number(n++));
    }
    panel.FlushLogs();
    for (auto _ : state) {
        for (std::int64_t i = 0; i < state.range(0); ++i) {
            log.Log(kLine + QString::number(n++));
        }
        panel.FlushLogs();
    }
    state.counters["shown_rows"] = static_cast<double>(panel.Lines()->rowCount());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LogPanelFlush)->Arg(3)->Arg(300)->Arg(30'000)->Unit(benchmark::kMicrosecond);

struct TextBox
{
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> item;

    TextBox()
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\n"
                          "TextArea { width: 1200; wrapMode: TextEdit.Wrap; textFormat: TextEdit.PlainText;"
                          " font.family: 'monospace'; font.pixelSize: 12 }",
                          QUrl());
        item.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!item) {
            qFatal("%s", qPrintable(component.errorString()));
        }
    }
    double ContentHeight() const { return item->property("contentHeight").toDouble(); }
};

QString Lines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += kLine + QStringLiteral("\r\n");
    }
    return text;
}

void BM_LogTextBox_Rebind(benchmark::State& state)
{
    TextBox box;
    QString content = Lines(400); // 49,200 characters
    const QString flush = Lines(3);
    for (auto _ : state) {
        content.remove(0, flush.size());
        content += flush;
        box.item->setProperty("text", content);
        benchmark::DoNotOptimize(box.ContentHeight());
    }
}
BENCHMARK(BM_LogTextBox_Rebind)->Unit(benchmark::kMicrosecond);

void BM_LogTextBox_Edit(benchmark::State& state)
{
    TextBox box;
    box.item->setProperty("text", Lines(400));
    const QString flush = Lines(3);
    const int flushLength = 3 * (static_cast<int>(kLine.size()) + 1); // CR LF counts once in the box
    for (auto _ : state) {
        QMetaObject::invokeMethod(box.item.get(), "remove", Q_ARG(int, 0), Q_ARG(int, flushLength));
        const int length = box.item->property("length").toInt();
        QMetaObject::invokeMethod(box.item.get(), "insert", Q_ARG(int, length), Q_ARG(QString, flush));
        benchmark::DoNotOptimize(box.ContentHeight());
    }
}
BENCHMARK(BM_LogTextBox_Edit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
