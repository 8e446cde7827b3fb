#pragma once

namespace mireow
{
// Per-block parameter snapshot of model W (derived from model U's by the shell).
struct Params
{
    double peak = 0.0;
    double gain = 0.0;
    double emph = 0.0;
    double mix = 1.0;
    int mode = 0;
    bool power = true;
    bool bypass = false;
};
} // namespace mireow
