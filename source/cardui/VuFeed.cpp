/*
 * Each audio block computes a target reading from the mode and then moves a mass-spring needle
 * toward it. Mode 1 with power shows gain reduction converted from dB to a linear ratio. Modes
 * above 1 show the level against a mode-dependent reference. Mode 0, or power off, sends the
 * needle to rest. The motion uses semi-implicit Euler in sub-steps of at most 0.5 ms, with
 * bouncing end stops, and the results are published to the atomics read by the editor.
 */
#include "cardui/VuFeed.h"

#include <cmath>

namespace cardui
{
namespace
{
// A sine's RMS over its mean absolute value, so a steady sine reads its RMS level.
constexpr double kRmsPerMeanAbs = 1.1107207345;
constexpr double kFullScale = 1.4125; // +3 VU as a linear reading
constexpr double kMaxStep = 0.0005;   // seconds per integration sub-step
constexpr double kOmega2 = 183.6025;  // 13.55 rad/s squared
constexpr double kDamp = 22.0323;     // 2 * 0.813 * 13.55
constexpr double kRestStop = -0.035;
constexpr double kPegStop = 1.07;
constexpr double kRebound = -0.15;
} // namespace

void VuFeed::prepare(double rate) noexcept
{
    // A non-positive rate falls back to 48 kHz, so the step size below never divides by zero.
    sampleRate = rate > 0.0 ? rate : 48000.0;
    needlePos = 0.0;
    needleVel = 0.0;
    needle.store(0.0f);
}

void VuFeed::block(int newMode, bool power, double gr, double level, int numSamples) noexcept
{
    double r;
    if (power && newMode == 1)
        r = std::pow(10.0, gr / 20.0);
    else if (!power || newMode < 2)
        r = 0.0;
    else
    {
        // Modes other than 3 and 5 use the -18 dBFS reference.
        const double ref = newMode == 3   ? 0.251188643150958   // 0 VU at -12 dBFS
                           : newMode == 5 ? 0.19952623149688797 // -14 dBFS
                                          : 0.12589254117941673; // -18 dBFS
        r = level * kRmsPerMeanAbs / ref;
    }

    // For example, 512 samples at 48 kHz: T ≈ 10.67 ms, k = 22 sub-steps, h ≈ 0.485 ms.
    const double T = numSamples / sampleRate;
    const int k = T > 0.0 ? static_cast<int>(std::ceil(T / kMaxStep)) : 0;
    const double h = k > 0 ? T / k : 0.0;
    const double u = r / kFullScale;

    double x = needlePos, v = needleVel;
    for (int i = 0; i < k; ++i)
    {
        // Velocity is updated first and the new velocity moves the position: semi-implicit Euler,
        // which stays stable with this stiffness.
        const double a = (u - x) * kOmega2 - kDamp * v;
        const double v1 = v + a * h;
        const double x1 = x + v1 * h;
        // Hitting either stop pins the needle there and sends it back at 15% of its speed.
        if (x1 < kRestStop)
        {
            x = kRestStop;
            v = kRebound * v1;
        }
        else if (x1 > kPegStop)
        {
            x = kPegStop;
            v = kRebound * v1;
        }
        else
        {
            x = x1;
            v = v1;
        }
    }
    // A zero-length block leaves the needle's state untouched.
    if (k > 0)
    {
        needlePos = x;
        needleVel = v;
    }

    needle.store(static_cast<float>(needlePos));
    grDb.store(power ? static_cast<float>(gr) : 0.0f);
    mode.store(newMode);
    on.store(newMode != 0 && power);
}
} // namespace cardui
