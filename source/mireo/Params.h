#pragma once

#include <cstdint>

namespace mireo
{
// Per-block parameter snapshot of model U.
struct Params
{
    double peak = 0.277466;
    double gain = 0.321869;
    double emph = 1.0;
    double mix = 1.0;
    int32_t mode = 0;
    bool power = true;
    bool bypass = false;
};
} // namespace mireo
