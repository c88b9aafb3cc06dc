#pragma once

#include "models/TeamSessionRecord.h"

#include <QList>
#include <array>
#include <cstdint>

// The day's figures the session history draws, made from the same rows the
// panel lists (and the CSV export holds): sessions started per hour, the
// gaps between one session's end and the next one's start, and the share of
// the opening hours (the first start to the last end) in which a game ran.
struct SessionDayFigures
{
    std::array<int, 24> SessionsPerHour{};
    // Seconds from the end of the sessions before to each later start, in
    // order of start; a start while another session ran is no gap.
    QList<std::int64_t> GapsSeconds;
    std::int64_t MedianGapSeconds = 0;
    std::int64_t LongestGapSeconds = 0;
    // 0 to 1; 0 without sessions.
    double ShareWithGame = 0;
    std::int64_t OpeningSeconds = 0;

    static SessionDayFigures Of(const QList<TeamSessionRecord>& rows);
};
