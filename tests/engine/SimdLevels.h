#pragma once

// Every instruction set this CPU runs, for tests that go through all of them.

#include "mireo/Simd.h"

#include <vector>

inline std::vector<mireo::simd::Level> simdLevels()
{
    std::vector<mireo::simd::Level> out;
    for (int l = 0; l <= static_cast<int>(mireo::simd::detected()); ++l)
        out.push_back(static_cast<mireo::simd::Level>(l));
    return out;
}

// Runs at one level and restores the detected level however a test ends.
struct AtLevel
{
    explicit AtLevel(mireo::simd::Level l) { mireo::simd::setActive(l); }
    ~AtLevel() { mireo::simd::setActive(mireo::simd::detected()); }
    AtLevel(const AtLevel&) = delete;
    AtLevel& operator=(const AtLevel&) = delete;
};
