#!/usr/bin/python3
"""Tabulates one step of model U's peak envelope for the fast detector.

The detector keeps each envelope F as its reciprocal R = 1/F. With d = p*R - 1 (how
far the new peak p lies above the envelope), one step of the envelope is

    attack  (d > 0):  F' = F + (p - F) c(d)   ->  R' = (1/p) * H(d),  H = (1 + d) / (1 + d c)
    release (d <= 0): F' = F + (p - F) rho    ->  R' = R * G(d),      G = 1 / (1 + rho d)

where c is the literal attack coefficient 1 - exp(-1/(tau * 4 fs)) with
tau = 0.009090746383951362 / (r^3.3907144043569066 + 1) and r the jump in dB over
2.8955562461372004, and rho the literal release coefficient. H and G are smooth on
each segment below, so a short polynomial per segment replaces the logarithm, the
power and the two exponentials of the literal step. Everything is evaluated here in
40-digit decimal arithmetic and fitted by Chebyshev interpolation; the fit error is
checked against a bound that keeps a step within 2e-15 relative of the literal one.

Rows, for one base rate (11 doubles each: centre, then 10 coefficients of the
polynomial in t = d - centre):
    0, 1        release, d in [-1, -1/2) and [-1/2, 0]
    2           attack, 0 < d < 2^-12
    3 .. 202    attack, 2^-12 <= d < 2^13, eight segments per octave of d
    203         H = 1: the step lands on the peak (c is 1 to double precision)

A second, coarse table of sixteen slots serves the AVX-512 path, where a row is picked
from registers instead of memory (degree 7: 8 coefficients and the centre per row,
stored coefficient by coefficient; a short polynomial keeps the step's chain short).
Its attack rows hold G = H / (1 + d) = 1 / (1 + d c), the factor on R as in the release,
so that every step is R' = R * G and no step needs 1/p. Its attack rows are cut where
the top two mantissa bits of x = d + 1/2 change, and each sits in the slot given by the
low four bits of v = (bits of x) >> 50, so that the slot is one shift away from x:
    8 .. 15, 0 .. 3   attack, x in [2^e (1 + m/4), 2^e (1 + (m + 1)/4)), v = 4 (e + 1023) + m
                      from 4088 (x = 1/2, d = 0) to 4099: d from 0 to 3.5
    7                 release, d in [-1, 0): the vector step raises x to at least 7/16
                      before taking v, which sends every release (x < 1/2, either sign)
                      to v = 4087; its polynomial is expanded about d = -1/32, the middle
                      of that quarter octave, like the attack rows' about theirs
    4 .. 6            G = 1, unused
Every centre is thus the middle of the quarter octave of x that picked the row (x's top
bits with the rest of its mantissa 1000...), which the vector step builds from x's bits
instead of looking it up. The release row is degree 7 too: its terms fall by about rho
per degree across the row. Peaks further above the envelope (rare on programme) use the
fine table. The coarse fit is held to FAST_TOLERANCE, looser than the fine one: near
d = 0 the attack carries a d^4.39 term that a wide segment fits less closely (the first
row is the loosest, about 4e-12).

Run from the repository root:
    /usr/bin/python3 tools/gen_env_table.py > source/mireo/EnvTable.cpp
"""

import sys
from decimal import Decimal as D, getcontext

getcontext().prec = 40

COMMAND = "/usr/bin/python3 tools/gen_env_table.py > source/mireo/EnvTable.cpp"
DEGREE = 9
NODES = 32
PER_OCTAVE = 8
LOW_OCTAVE = -12
HIGH_OCTAVE = 13
ROWS = 3 + (HIGH_OCTAVE - LOW_OCTAVE) * PER_OCTAVE + 1
TOLERANCE = D("2e-15")
FAST_TOLERANCE = D("5e-12")

DB_PER_NEPER = D("8.685889638065035")
JUMP = D("2.8955562461372004")
EXPONENT = D("3.3907144043569066")
TAU0 = D("0.009090746383951362")
RELEASE_TAU = D("8.877667808184963e-05")

PI = D("3.141592653589793238462643383279502884197")


def dcos(x):
    x = x % (2 * PI)
    s, t, i = D(1), D(1), 0
    while True:
        i += 2
        t = -t * x * x / ((i - 1) * i)
        if abs(t) < D("1e-45"):
            return s
        s += t


NODE_X = [dcos(PI * (k + D("0.5")) / NODES) for k in range(NODES)]
COS = [[dcos(PI * j * (k + D("0.5")) / NODES) for k in range(NODES)] for j in range(NODES)]


def attack_coef(d, peak_rate):
    r = (1 + d).ln() * DB_PER_NEPER / JUMP
    tau = TAU0 / ((EXPONENT * r.ln()).exp() + 1)
    return 1 - (-(1 / (tau * peak_rate))).exp()


def chebyshev(f, a, b):
    vals = [f(a + (b - a) * (x + 1) / 2) for x in NODE_X]
    c = [2 * sum(vals[k] * COS[j][k] for k in range(NODES)) / NODES for j in range(NODES)]
    c[0] /= 2
    return c, min(abs(v) for v in vals)


def monomial(cheb, centre, half, degree):
    """Chebyshev coefficients on [centre - half, centre + half] -> powers of t = d - centre."""
    t = [[D(1)], [D(0), D(1)]]
    for n in range(2, degree + 1):
        nxt = [D(0)] + [2 * v for v in t[n - 1]]
        for i, v in enumerate(t[n - 2]):
            nxt[i] -= v
        t.append(nxt)
    mono = [D(0)] * (degree + 1)
    for n in range(degree + 1):
        for i, v in enumerate(t[n]):
            mono[i] += cheb[n] * v
    return [mono[k] / half ** k for k in range(degree + 1)]


def recentred(mono, delta):
    """Powers of t -> powers of u = t - delta (the same polynomial)."""
    out = [D(0)] * len(mono)
    for k, a in enumerate(mono):
        binom = D(1)
        for j in range(k, -1, -1):
            out[j] += a * binom * delta ** (k - j)
            binom = binom * j / (k - j + 1)
    return out


def row(f, a, b, degree=DEGREE, tolerance=TOLERANCE, centre=None):
    cheb, smallest = chebyshev(f, a, b)
    tail = sum(abs(v) for v in cheb[degree + 1:])
    if tail > tolerance * smallest:
        sys.exit(f"gen_env_table: degree {degree} misses [{a}, {b}] by {tail / smallest:.2e}")
    middle, half = (a + b) / 2, (b - a) / 2
    mono = monomial(cheb, middle, half, degree)
    if centre is None:
        return [middle] + mono
    return [centre] + recentred(mono, centre - middle)


FAST_DEGREE = 7
RELEASE_SLOT = 7
# The middle of x in [7/16, 1/2), where every release's x is raised to pick its slot.
RELEASE_CENTRE = D(-1) / 32
# x = d + 1/2 from 1/2 in quarter octaves: thirteen attack rows.
FAST_EDGES = [D(2) ** (k // 4 - 1) * (1 + D(k % 4) / 4) - D("0.5") for k in range(13)]


def steps(base_rate):
    peak_rate = D(4 * base_rate)
    rho = 1 - (-(1 / (peak_rate * RELEASE_TAU))).exp()

    def release(d):
        return 1 / (1 + rho * d)

    def attack(d):
        return (1 + d) / (1 + d * attack_coef(d, peak_rate))

    return release, attack, peak_rate


def fast_table(base_rate):
    release, attack, _ = steps(base_rate)

    def factor(d):
        return attack(d) / (1 + d)

    slots = [None] * 16
    for k, (a, b) in enumerate(zip(FAST_EDGES, FAST_EDGES[1:])):
        slots[(4088 + k) % 16] = row(factor, a, b, FAST_DEGREE, FAST_TOLERANCE)
    slots[RELEASE_SLOT] = row(release, D(-1), D(0), FAST_DEGREE, FAST_TOLERANCE, RELEASE_CENTRE)
    for k in range(16):
        if slots[k] is None:
            slots[k] = [D(0), D(1)] + [D(0)] * FAST_DEGREE
    return slots


def table(base_rate):
    release, attack, peak_rate = steps(base_rate)

    rows = [row(release, D(-1), D("-0.5")), row(release, D("-0.5"), D(0)),
            row(attack, D(0), D(2) ** LOW_OCTAVE)]
    for e in range(LOW_OCTAVE, HIGH_OCTAVE):
        for s in range(PER_OCTAVE):
            a = D(2) ** e * (1 + D(s) / PER_OCTAVE)
            b = D(2) ** e * (1 + D(s + 1) / PER_OCTAVE)
            rows.append(row(attack, a, b))
    # Beyond 2^13 the jump exceeds 78 dB: c rounds to 1 and F' = p.
    if 1 - attack_coef(D(2) ** HIGH_OCTAVE, peak_rate) > D("1e-17"):
        sys.exit("gen_env_table: the last row is not a landing step")
    rows.append([D(0), D(1)] + [D(0)] * DEGREE)
    assert len(rows) == ROWS
    return rows


def main():
    out = [f"// Generated by: {COMMAND}",
           "// Do not edit: change the generator and run it again.",
           "",
           '#include "mireo/EnvTable.h"',
           "",
           "namespace mireo_tab",
           "{",
           "// clang-format off"]
    for rate in (44100, 48000):
        out.append(f"const double kEnv{rate}[kEnvRows * kEnvStride] = {{")
        for r in table(rate):
            out.append("    " + ", ".join(repr(float(v)) for v in r) + ",")
        out.append("};")
    for rate in (44100, 48000):
        rows = fast_table(rate)
        out.append(f"alignas(64) const double kEnvFast{rate}[kEnvFastSize] = {{")
        for k in range(FAST_DEGREE + 2):
            out.append("    " + ", ".join(repr(float(r[k])) for r in rows) + ",")
        out.append("};")
    out += ["// clang-format on", "} // namespace mireo_tab", ""]
    sys.stdout.write("\n".join(out))


if __name__ == "__main__":
    main()
