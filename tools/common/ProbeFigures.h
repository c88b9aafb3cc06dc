#pragma once

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// What the measuring tools print: percentiles of their samples and one
// flushed line at a time, so a script reading them sees each line at once.

// The nearest-rank p-th percentile (0 < p <= 100) of the samples, or
// whenEmpty when there are none.
inline double Percentile(std::vector<double> samples, double p, double whenEmpty)
{
    if (samples.empty()) {
        return whenEmpty;
    }
    std::sort(samples.begin(), samples.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(samples.size())));
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

inline void PrintLine(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}
