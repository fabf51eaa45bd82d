// How every benchmark reports: a measured path and its baseline run in
// alternating rounds (the machine may be busy with other work, and it weighs
// on both alike), each figure the median of its rounds with their spread, and
// the ratio the goal is stated in, taken round by round.
#pragma once

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace benchstats {

struct Series {
    std::vector<double> values;

    double median() const
    {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double low() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double high() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

struct Pair {
    Series measured, baseline, ratio;
    bool failed = false;
};

// Each round runs both sides once, the side going first alternating. A side
// returns its figure (a time, a rate), or a negative number when it failed.
inline Pair alternate(int rounds, const std::function<double()>& measured,
                      const std::function<double()>& baseline)
{
    Pair p;
    for (int round = 0; round < rounds && !p.failed; ++round) {
        double a = 0, b = 0;
        if (round % 2 == 0) {
            a = measured();
            b = baseline();
        } else {
            b = baseline();
            a = measured();
        }
        if (a < 0 || b < 0) {
            p.failed = true;
            break;
        }
        p.measured.values.push_back(a);
        p.baseline.values.push_back(b);
        p.ratio.values.push_back(b > 0 ? a / b : 0);
    }
    return p;
}

inline void printSeries(const char* name, const Series& s, const char* unit)
{
    std::printf("  %-34s median %10.3f %-5s (spread %.3f .. %.3f)\n", name, s.median(), unit, s.low(),
                s.high());
}

// The ratio's goal: at most goal when atMost, else at least goal; none when goal <= 0.
inline void report(const char* what, const char* measuredName, const char* baselineName, const char* unit,
                   const Pair& p, double goal, bool atMost = true)
{
    std::printf("%s (medians of %zu alternating rounds)\n", what, p.ratio.values.size());
    if (p.failed) {
        std::printf("  a run FAILED\n");
        return;
    }
    printSeries(measuredName, p.measured, unit);
    printSeries(baselineName, p.baseline, unit);
    const double r = p.ratio.median();
    if (goal <= 0) {
        std::printf("  ratio %.2f (spread %.2f .. %.2f), no goal set\n", r, p.ratio.low(), p.ratio.high());
        return;
    }
    const bool met = atMost ? r <= goal : r >= goal;
    std::printf("  ratio %.2f (spread %.2f .. %.2f), goal %s %.2f: %s\n", r, p.ratio.low(), p.ratio.high(),
                atMost ? "<=" : ">=", goal, met ? "met" : "NOT met");
}

} // namespace benchstats
