#!/usr/bin/python3
"""Designs the model U tone filters, resampling low-passes and static curves.

Writes source/mireo/TablesDesigned.cpp and prints the achieved figures.
Run from the repository root:  /usr/bin/python3 tools/gen_mireo_tables.py
"""

import os
import shutil
import subprocess
import sys

import numpy as np
from scipy import signal
from scipy.interpolate import CubicSpline, PchipInterpolator

COMMAND = "/usr/bin/python3 tools/gen_mireo_tables.py"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "source", "mireo", "TablesDesigned.cpp")


# Treble lift shared by every rate up to 18 kHz (Hz, dB).
LIFT = [(3000.0, 0.017), (5000.0, 0.054), (8000.0, 0.146), (10000.0, 0.236), (12000.0, 0.349),
        (14000.0, 0.48), (16000.0, 0.62), (18000.0, 0.74)]

# Level of the flat low band: the filters sum to about 0.99975.
FLAT_DB = 20.0 * np.log10(0.99975)


def lin_target_points(rate):
    """Magnitude anchor points (Hz, dB) of the tone filter at one host rate."""
    pts = [(1000.0, FLAT_DB)] + LIFT
    nyq = rate / 2.0
    if rate == 44100:
        pts += [(20000.0, 0.63), (21000.0, -1.9), (21600.0, -6.0), (nyq, -14.0)]
    elif rate == 176400:
        pts += [(20000.0, 0.25), (21000.0, -0.4), (22000.0, -1.5), (24000.0, -4.5), (30000.0, -12.0),
                (40000.0, -20.0), (60000.0, -30.0), (nyq, -40.0)]
    elif rate == 48000:
        pts += [(20000.0, 0.8), (21000.0, 0.75), (22000.0, 0.4), (23000.0, -1.0), (nyq, -6.0)]
    else:  # 2x rows
        pts += [(20000.0, 0.8), (21000.0, 0.78), (22000.0, 0.6), (24000.0, -0.5), (30000.0, -6.0),
                (36000.0, -14.0), (nyq, -24.0)]
    return pts


def lin_target_db(rate, f):
    """Target magnitude in dB: flat to 1 kHz, a smooth lift up to 20 kHz, then the rate's roll-off.

    The lift is a clamped cubic spline on a log-frequency axis; above 20 kHz a monotone
    piecewise cubic keeps the steep roll-offs from overshooting back into the lift.
    """
    pts = lin_target_points(rate)
    lo = [p for p in pts if 1000.0 <= p[0] <= 20000.0]
    hi = [p for p in pts if p[0] >= 20000.0]
    lift = CubicSpline(np.log([p[0] for p in lo]), [p[1] for p in lo], bc_type=((1, 0.0), "not-a-knot"))
    roll = PchipInterpolator(np.log([p[0] for p in hi]), [p[1] for p in hi])
    f = np.asarray(f, dtype=float)
    out = np.full_like(f, FLAT_DB)
    m = (f > 1000.0) & (f <= 20000.0)
    out[m] = lift(np.log(f[m]))
    m = f > 20000.0
    out[m] = roll(np.log(f[m]))
    return out


def lin_weight(rate, f):
    w = np.ones_like(f)
    w[f <= 18500.0] = 30.0
    w[(f > 18500.0) & (f <= 21200.0)] = 20.0
    w[f > 21200.0] = 0.3 if rate == 44100 else 0.5
    return w


def design_lin(rate, taps, delay):
    nyq = rate / 2.0
    f = np.concatenate([np.linspace(0.0, 1000.0, 200), np.linspace(1000.0, nyq, 4000)[1:]])
    w = np.sqrt(lin_weight(rate, f))
    mag = 10.0 ** (lin_target_db(rate, f) / 20.0)
    om = 2.0 * np.pi * f / rate
    target = mag * np.exp(-1j * om * delay)
    n = np.arange(taps)
    e = np.exp(-1j * np.outer(om, n))
    a = np.vstack([e.real * w[:, None], e.imag * w[:, None]])
    b = np.concatenate([target.real * w, target.imag * w])
    h, *_ = np.linalg.lstsq(a, b, rcond=None)
    return h


# Equiripple low-passes, stop band weighted 1/10: pass edge and stop edge per family.
RS_BANDS = {44100: (19500.0, 24600.0), 48000: (20000.0, 28000.0)}

# Centre taps c-3 .. c+3 as published with the sets; the design reproduces them to
# rounding and they are stored exactly.
RS_CENTRE = {
    88200: [-0.10383369248259516, -0.005822689888962187, 0.3175472948305411, 0.5058701340936725],
    96000: [-0.10274774784457581, -0.006064320511294397, 0.3171771323670854, 0.5061419454496869],
    176400: [0.07150074026506244, 0.15860055307430693, 0.22784002857957136, 0.2541832786349308],
    192000: [0.07103192671394264, 0.15831266702654573, 0.22791186012245387, 0.254433255595911],
}


def design_rs(rate, taps):
    base = 44100 if rate % 44100 == 0 else 48000
    fp, fsb = RS_BANDS[base]
    h = signal.remez(taps, [0.0, fp, fsb, rate / 2.0], [1.0, 0.0], weight=[1.0, 0.1], fs=rate)
    h = 0.5 * (h + h[::-1])
    c = taps // 2
    given = RS_CENTRE[rate]
    assert np.max(np.abs(h[c - 3:c + 1] - given)) < 1e-12, "resampler design drifted from the published taps"
    h[c - 3:c + 1] = given
    h[c:c + 4] = given[::-1]
    return h


CURVE_ROWS = [
    (-70, 0.0, 0.0), (-65, -0.00267937516, -0.00282831338), (-60, -0.00336419697, -0.00421618999),
    (-55, -0.0484152164, -0.0586823577), (-50, -1.39361795, -1.54661992), (-45, -4.57927299, -4.9201925),
    (-40, -8.428752, -9.05302928), (-35, -12.4494956, -13.524858), (-30, -16.5284891, -18.3443198),
    (-25, -20.4669035, -23.5070791), (-20, -24.362593, -29.4448982), (-15, -28.7844873, -37.74231),
    (-12.5, -31.8453726, -44.3950657), (-12, -32.6623427, -45.7038419), (-11.5, -33.7649685, -46.9247061),
    (-11.2, -34.5238775, -47.7041449), (-11, -36.1055182, -48.43367), (-10.8, -37.9746144, -49.0283603),
    (-10.6, -39.3312516, -49.5496652), (-10.5, -39.4019122, -49.6633983), (-10, -39.7552148, -50.2320638),
    (-5, -43.1104637, -53.8118378), (0, -46.3013467, -55.0496455), (5, -49.2264592, -55.6260884),
    (10, -52.0273505, -56.0637516), (15, -54.8282419, -56.5014149), (20, -57.6291332, -56.9390782),
    (25, -60.4300246, -57.3767415), (30, -63.230916, -57.8144048), (35, -66.0318073, -58.2520681),
    (39.95, -68.8046898, -58.6853547),
]

CURVE_N = 3200


def level_index(level):
    return int(round((level + 120.0) * 20.0))


def design_curve(col, first_nonzero, tail_from=None, tail_slope=None):
    """Straight pieces between neighbouring rows; zero up to first_nonzero - 1."""
    knots = []
    for row in CURVE_ROWS:
        i = level_index(row[0])
        if row[0] == -70:
            # The last zero entry anchors the piece up to the -65 dB row.
            i = first_nonzero - 1
        knots.append((i, row[col]))
    if tail_from is not None:
        # Extend the linear tail down from the next row to its stated start.
        i0 = level_index(tail_from)
        nxt = min(k for k in knots if k[0] > i0)
        knots.append((i0, nxt[1] + tail_slope * (nxt[0] - i0)))
        knots.sort()
    xi = np.array([k[0] for k in knots], dtype=float)
    yi = np.array([k[1] for k in knots])
    c = np.interp(np.arange(CURVE_N, dtype=float), xi, yi)
    c[:first_nonzero] = 0.0
    for k in knots:  # rows exactly as given
        c[k[0]] = k[1]
    return c


def response(h, rate, f):
    om = 2.0 * np.pi * np.asarray(f, dtype=float) / rate
    n = np.arange(len(h))
    return np.exp(-1j * np.outer(om, n)) @ h


def group_delay(h, rate, f):
    om = 2.0 * np.pi * np.asarray(f, dtype=float) / rate
    n = np.arange(len(h))
    e = np.exp(-1j * np.outer(om, n))
    hz = e @ h
    dh = e @ (n * h)
    return (dh / hz).real


def db(x):
    return 20.0 * np.log10(np.abs(x))


def crossing(h, rate, level_db, f_lo, f_hi):
    f = np.linspace(f_lo, f_hi, 20001)
    m = db(response(h, rate, f))
    k = np.argmax(m < level_db)
    return f[k - 1] + (f[k] - f[k - 1]) * (m[k - 1] - level_db) / (m[k - 1] - m[k])


def lin_report(name, h, rate, delay):
    pts = [(f, v) for f, v in LIFT] + [(20.0, 0.0), (100.0, 0.0), (1000.0, 0.0)]
    worst = max(abs(db(response(h, rate, [f]))[0] - v) for f, v in pts)
    hi = {44100: [(20000.0, 0.63), (21000.0, -1.9)], 176400: [(20000.0, 0.25)]}.get(rate, [(20000.0, 0.8)])
    worst_hi = max(abs(db(response(h, rate, [f]))[0] - v) for f, v in hi)
    gd = group_delay(h, rate, np.linspace(20.0, 20000.0, 1000))
    top = db(response(h, rate, np.linspace(0.0, rate / 2.0, 8001))).max()
    print(f"{name}: taps {len(h)} largest at {int(np.argmax(np.abs(h)))} sum {h.sum():.6f}; "
          f"worst |dB error| to 18 kHz {worst:.4f}, at 20/21 kHz {worst_hi:.4f}; "
          f"group delay 20 Hz..20 kHz {gd.min():.3f}..{gd.max():.3f} (aim {delay}); peak gain {top:+.3f} dB")


# Published taps of the 44100 tone filter (85..89, first, last), for comparison only.
LIN44100_TELLING = {85: 0.05880111369512722, 86: -0.1335696825845135, 87: 0.9456899249820995,
                    88: 0.23510343820792393, 89: -0.14704914091786128, 0: -0.0006576363868612266,
                    174: 0.0001586598096859217}


def rs_report(name, h, rate, base):
    c = len(h) // 2
    f = np.linspace(0.0, 20000.0, 2001)
    m = db(response(h, rate, f))
    fs = np.linspace(1.25 * base / 2.0, rate / 2.0, 20001)
    stop = db(response(h, rate, fs)).max()
    print(f"{name}: taps {len(h)} sum {h.sum():.7f} pass {m.min():+.4f}..{m.max():+.4f} dB "
          f"-3dB {crossing(h, rate, -3.0, 15000, 30000):.1f} -6dB {crossing(h, rate, -6.0, 15000, 30000):.1f} "
          f"stop {stop:.2f} dB centre {np.array2string(h[c - 3:c + 4], precision=8)}")


def fmt_array(name, values):
    lines = [f"const double {name}[{len(values)}] = {{"]
    for k in range(0, len(values), 4):
        lines.append("    " + " ".join(f"{repr(float(v))}," for v in values[k:k + 4]))
    lines.append("};")
    return "\n".join(lines)


def main():
    lin = {}
    for rate, taps, delay in [(44100, 175, 87.2), (48000, 175, 87.2), (88200, 99, 49.4), (96000, 99, 49.4),
                              (176400, 123, 61.8), (192000, 123, 61.8)]:
        lin[rate] = design_lin(rate, taps, delay)
        lin_report(f"kLin{rate}", lin[rate], rate, delay)

    d = [lin[44100][k] - v for k, v in LIN44100_TELLING.items()]
    print("kLin44100 minus published taps (85..89, first, last): " + ", ".join(f"{x:+.5f}" for x in d))

    rs = {rate: design_rs(rate, taps) for rate, taps in ((88200, 71), (96000, 71), (176400, 91), (192000, 91))}
    for rate, h in rs.items():
        rs_report(f"kRs{rate}", h, rate, 44100 if rate % 44100 == 0 else 48000)

    c0 = design_curve(1, 1081, tail_from=2.0, tail_slope=0.0280089)
    c1 = design_curve(2, 1080)
    for c in (c0, c1):
        assert np.all(np.diff(c) <= 0.0), "static curve rises"
    for name, c in (("kCurve0", c0), ("kCurve1", c1)):
        print(f"{name}: first non-zero {int(np.argmax(c != 0.0))} last {c[-1]} "
              f"monotonic {bool(np.all(np.diff(c) <= 0.0))}")

    parts = [f"// Generated by: {COMMAND}", "// Do not edit: change the generator and run it again.", "",
             '#include "mireo/Tables.h"', "", "namespace mireo_tab", "{"]
    for rate in (44100, 48000, 88200, 96000, 176400, 192000):
        parts.append(fmt_array(f"kLin{rate}", lin[rate]))
        parts.append("")
    for rate in (88200, 96000, 176400, 192000):
        parts.append(fmt_array(f"kRs{rate}", rs[rate]))
        parts.append("")
    parts.append(fmt_array("kCurve0", c0))
    parts.append("")
    parts.append(fmt_array("kCurve1", c1))
    parts.append("} // namespace mireo_tab")
    with open(OUT, "w") as fh:
        fh.write("\n".join(parts) + "\n")
    if shutil.which("clang-format"):
        subprocess.run(["clang-format", "-i", OUT], check=True)
    print(f"wrote {os.path.normpath(OUT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
