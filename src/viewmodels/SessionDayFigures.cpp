/*
 * Turns a day's rows into chart figures. Rows without a valid start are dropped, and each
 * remaining row becomes a span of seconds from midnight. The spans are sorted by start and swept
 * while coveredUntil tracks the latest end seen so far. The gaps, the busy time and the opening
 * length all come from that sweep.
 */
#include "viewmodels/SessionDayFigures.h"

#include <algorithm>

SessionDayFigures SessionDayFigures::Of(const QList<TeamSessionRecord>& rows)
{
    SessionDayFigures figures;
    struct Span
    {
        std::int64_t start;
        std::int64_t end;
    };
    QList<Span> spans;
    for (const TeamSessionRecord& row : rows) {
        if (!row.StartTime.isValid()) {
            continue;
        }
        ++figures.SessionsPerHour[static_cast<std::size_t>(row.StartTime.hour())];
        const std::int64_t start = row.StartTime.msecsSinceStartOfDay() / 1000;
        // A session past midnight ends, for its own day, at its start plus its length.
        spans.append(Span{start, start + std::max<std::int64_t>(0, row.DurationSeconds)});
    }
    if (spans.isEmpty()) {
        return figures;
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    std::int64_t coveredUntil = spans.constFirst().start;
    std::int64_t withGame = 0;
    for (const Span& span : std::as_const(spans)) {
        if (span.start > coveredUntil) {
            figures.GapsSeconds.append(span.start - coveredUntil);
        }
        // Only the part past coveredUntil counts, so overlap is counted once. Spans 0–100, 50–200
        // and 300–400 each add 100, leave one gap of 100, and give an opening of 400 and a share
        // of 0.75.
        withGame += std::max<std::int64_t>(0, span.end - std::max(span.start, coveredUntil));
        coveredUntil = std::max(coveredUntil, span.end);
    }
    figures.OpeningSeconds = coveredUntil - spans.constFirst().start;
    figures.ShareWithGame = figures.OpeningSeconds > 0
                                ? static_cast<double>(withGame) / static_cast<double>(figures.OpeningSeconds)
                                : 0;
    if (!figures.GapsSeconds.isEmpty()) {
        QList<std::int64_t> sorted = figures.GapsSeconds;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype middle = sorted.size() / 2;
        // An even count takes the integer mean of the two middle gaps: 60 and 121 give 90.
        figures.MedianGapSeconds =
            sorted.size() % 2 == 1 ? sorted.at(middle) : (sorted.at(middle - 1) + sorted.at(middle)) / 2;
        figures.LongestGapSeconds = sorted.constLast();
    }
    return figures;
}
