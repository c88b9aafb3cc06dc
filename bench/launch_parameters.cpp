/*
 * Measures what it costs to turn one filled ContentArgsData into the package and executable launch
 * argument forms through LaunchParameterCodec. Sample builds the record once per benchmark,
 * outside the timed loop, so each iteration times only the conversion.
 */
#include "protocol/LaunchParameterCodec.h"

#include <benchmark/benchmark.h>

namespace {

// Fills every field with fixed text, including non-ASCII room and player names, with all three
// server addresses set to one address.
ContentArgsData Sample()
{
    ContentArgsData args;
    args.VenueID = QStringLiteral("16944704615612511");
    args.RoomID = QStringLiteral("360512345");
    args.RoomName = QString::fromUtf8("一号房间");
    args.ContentID = QStringLiteral("360500001");
    args.ContentName = QStringLiteral("Demo");
    args.ContentVersion = QStringLiteral("1.0.0");
    args.SecretKey = QStringLiteral("PICO4U-A1B2C3");
    args.CheckFrequency = QStringLiteral("-1");
    args.StartTime = QStringLiteral("36051");
    args.TeamOriginID = QStringLiteral("1");
    args.TeamName = QStringLiteral("T-1");
    args.TeamCount = QStringLiteral("4");
    args.PlayerOriginID = QStringLiteral("730461850719535104");
    args.PlayerNick = QString::fromUtf8("玩家一");
    args.LanguageType = QStringLiteral("zh");
    ContentArgsDataJsonData& j = args.JsonData;
    j.ServerIP = j.BridgeServerIP = j.MaxServerIP = QStringLiteral("192.168.1.20");
    j.ServerPort = 9258;
    j.BridgeServerPort = 7799;
    j.MaxServerPort = 8000;
    j.FileUpdateURL = QStringLiteral("");
    j.Telephone = QStringLiteral("123456");
    j.IconLink = QStringLiteral("127.0.0.1/xxx");
    j.MaxConfigUpdateURL = QStringLiteral("http://127.0.0.1:8000/test/manifest.json");
    j.AvatarResourceName = j.AvatarSkinResourceName = QStringLiteral("");
    j.Netrole = QStringLiteral("server");
    j.GameLength = j.GameWidth = 10.0f;
    j.GameDuration = 100.0f;
    return args;
}

// The package form is built once per start on a headset.
void BM_ToApkArgs(benchmark::State& state)
{
    const ContentArgsData args = Sample();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LaunchParameterCodec::ToApkArgs(args));
    }
}
BENCHMARK(BM_ToApkArgs);

// Uses the same sample as ToApkArgs, so the two forms are timed on identical input.
void BM_ToExeArgs(benchmark::State& state)
{
    const ContentArgsData args = Sample();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LaunchParameterCodec::ToExeArgs(args));
    }
}
BENCHMARK(BM_ToExeArgs);

} // namespace

BENCHMARK_MAIN();
