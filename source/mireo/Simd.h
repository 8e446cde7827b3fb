#pragma once

// Which instruction set the engines' fast paths use. Chosen once from the CPU; every
// level computes the same algorithm and the results agree to about 1e-15 relative.
namespace mireo::simd
{
enum class Level : int
{
    Base = 0,  // x86-64 baseline (SSE2)
    Avx2 = 1,  // AVX2 with FMA
    Avx512 = 2 // AVX-512 (F, DQ, VL, BW) with FMA
};

// The best level this CPU runs.
Level detected() noexcept;
// The level in use: the detected one unless lowered for a test or a benchmark.
Level active() noexcept;
// Lowers (or restores) the level in use; a level above detected() is refused.
void setActive(Level level) noexcept;

// Flushes subnormal results and operands to zero while it lives, as plug-in hosts
// usually do around the audio callback: an engine's decaying filters would otherwise
// spend their silent tails in slow subnormal arithmetic.
class FlushDenormals
{
public:
    FlushDenormals() noexcept;
    ~FlushDenormals();
    FlushDenormals(const FlushDenormals&) = delete;
    FlushDenormals& operator=(const FlushDenormals&) = delete;

private:
    unsigned saved = 0;
};
} // namespace mireo::simd
