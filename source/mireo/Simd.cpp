/*
 * Detects the CPU's vector level once and keeps a switchable active level. detected caches probe's
 * result in a function-local static, and current starts from that value; setActive may move the
 * level only to or below it. FlushDenormals sets the SSE control word's flush bits for its
 * lifetime on x86 and does nothing elsewhere.
 */
#include "mireo/Simd.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace mireo::simd
{
namespace
{
Level probe() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // AVX-512 needs all four subsets plus FMA. Failing that, AVX2 needs FMA too, and otherwise the
    // baseline is used.
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("fma"))
        return Level::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return Level::Avx2;
#endif
    return Level::Base;
}

std::atomic<int>& current() noexcept
{
    static std::atomic<int> level{static_cast<int>(detected())};
    return level;
}
} // namespace

Level detected() noexcept
{
    static const Level level = probe();
    return level;
}

Level active() noexcept
{
    // Relaxed ordering is enough, since the level is a lone value with no other data published
    // through it.
    return static_cast<Level>(current().load(std::memory_order_relaxed));
}

void setActive(Level level) noexcept
{
    if (static_cast<int>(level) <= static_cast<int>(detected()))
        current().store(static_cast<int>(level), std::memory_order_relaxed);
}

FlushDenormals::FlushDenormals() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // The control register is per thread, so only the constructing thread's arithmetic is affected
    // until the destructor restores the saved word.
    saved = _mm_getcsr();
    _mm_setcsr(saved | 0x8040u); // flush to zero, denormals are zero
#endif
}

FlushDenormals::~FlushDenormals()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_setcsr(saved);
#endif
}
} // namespace mireo::simd
