// What the benchmarks report of a run of per-frame (or per-run) times in milliseconds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace bench {

struct Spread {
    double median = 0, p99 = 0, worst = 0, mean = 0;
    /// Frames per second at the mean frame time; 0 for an empty run.
    double fps() const { return mean > 0 ? 1000.0 / mean : 0; }
};

/// Median, 99th percentile (nearest rank), worst and mean of `ms`; all 0 when it is empty.
inline Spread Summarise(std::vector<double> ms) {
    Spread s;
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(std::ceil(ms.size() * 0.99)) - 1)];
    s.worst = ms.back();
    double total = 0;
    for (double v : ms) total += v;
    s.mean = total / static_cast<double>(ms.size());
    return s;
}

}  // namespace bench
