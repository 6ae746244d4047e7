#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace marula {

// The median of a bench's repeated measurements with the lowest and highest,
// so that a ratio printed beside them shows how far the runs spread.
struct Spread {
    double median = 0, low = 0, high = 0;
};

inline Spread spreadOf(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return { median, values.front(), values.back() };
}

} // namespace marula
