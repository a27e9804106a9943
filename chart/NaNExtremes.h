#pragma once

#include <cmath>
#include <utility>

// First maximum / minimum of [first, last) that is not NaN; last when there is none. A NaN can
// only be picked when it starts the searched range (no comparison with it is true), so the search
// restarts after it.
template <typename It>
It maxElementSkippingNaN(It first, It last)
{
    while (first != last && std::isnan(*first))
        ++first;
    if (first == last)
        return last;
    It best = first;
    for (It it = first + 1; it != last; ++it)
        if (*it > *best)
            best = it;
    return best;
}

template <typename It>
It minElementSkippingNaN(It first, It last)
{
    while (first != last && std::isnan(*first))
        ++first;
    if (first == last)
        return last;
    It best = first;
    for (It it = first + 1; it != last; ++it)
        if (*it < *best)
            best = it;
    return best;
}

template <typename It>
std::pair<It, It> minMaxElementSkippingNaN(It first, It last)
{
    while (first != last && std::isnan(*first))
        ++first;
    if (first == last)
        return {last, last};
    It lo = first, hi = first;
    for (It it = first + 1; it != last; ++it) {
        if (*it < *lo)
            lo = it;
        if (*it > *hi)
            hi = it;
    }
    return {lo, hi};
}
