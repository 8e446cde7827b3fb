// The tone filters' FIR kernel, plain and bank form, at every instruction set this CPU
// runs: each output bit for bit the literal sum, newest tap first from zero.
#include "SimdLevels.h"
#include "mireo/Kernels.h"
#include "mireo/RateTab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace
{
using mireo::simd::Level;

// Width in doubles of the untouched margin kept on each side of every input and output buffer,
// wide enough to catch a stray vector access at either end.
constexpr int kGuard = 16;
// Fills input margins so that any read outside the valid range, even one multiplied by a zero
// coefficient, turns an output into NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Reference sum for output i: c[0]*x[i] + c[1]*x[i-1] + ... + c[taps-1]*x[i-taps+1], added newest
// sample first onto a +0.0 start. x must have taps-1 valid samples before x[0]. fused chooses one
// rounding per step (fma) or two (multiply, then add), which give different bits, so the caller
// passes the kind its level uses.
std::vector<double> literalFir(const double* c, int taps, const double* x, int n, bool fused)
{
    std::vector<double> y(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        double a = 0.0;
        for (int k = 0; k < taps; ++k)
            a = fused ? std::fma(c[k], x[i - k], a) : c[k] * x[i - k] + a;
        y[static_cast<size_t>(i)] = a;
    }
    return y;
}

// Copies the double's representation into an integer so that +0 and -0, which compare equal as
// doubles, compare unequal here.
uint64_t bitsOf(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Equal bits (so -0 differs from +0), or both NaN.
::testing::AssertionResult same(double got, double want)
{
    // NaN is tested first because two NaNs may carry different payload bits, and a NaN should
    // match any NaN; all other values must match bit for bit.
    if ((std::isnan(got) && std::isnan(want)) || bitsOf(got) == bitsOf(want))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << got << " (0x" << std::hex << bitsOf(got) << "), want " << want
                                         << " (0x" << bitsOf(want) << ")";
}

// Input x[-(taps - 1)] .. x[n - 1] between NaN guards, so that a kernel that so much as
// multiplies a sample outside that range by zero poisons an output.
struct Input
{
    std::vector<double> buf;
    double* x;

    // The buffer holds kGuard NaNs, then taps-1 history samples, then n samples, then kGuard NaNs.
    // For taps 9, n 7: 16+8+7+16 = 47 doubles, x = buf+24, so x[-8] is buf[16] and x[6] is
    // buf[30].
    Input(int taps, int n) : buf(static_cast<size_t>(2 * kGuard + taps - 1 + n), kNaN)
    {
        x = buf.data() + kGuard + taps - 1;
    }
};

// Runs both forms at every level against the literal sum; y between guards that must
// stay untouched.
void checkAllLevels(const double* c, int taps, const double* x, int n)
{
    // The bank is set once, before the level loop, so one bank must serve every level.
    mireo::kern::FirBank bank;
    bank.set(c, taps);
    for (Level l : simdLevels())
    {
        const AtLevel at(l);
        // Every level except Base is expected to use multiply-adds, so the reference is rebuilt
        // for each level.
        const std::vector<double> want = literalFir(c, taps, x, n, l != Level::Base);
        for (int form = 0; form < 2; ++form)
        {
            SCOPED_TRACE(::testing::Message() << "level " << static_cast<int>(l) << (form ? " bank" : " plain")
                                              << " taps " << taps << " n " << n);
            // The output gets its own margins, filled with a value the kernel never produces, so
            // that writes before y[0] or after y[n-1] show up.
            std::vector<double> out(static_cast<size_t>(n + 2 * kGuard), -7.0);
            double* y = out.data() + kGuard;
            if (form)
                mireo::kern::fir(bank, x, n, y);
            else
                mireo::kern::fir(c, taps, x, n, y);
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE(same(y[i], want[static_cast<size_t>(i)])) << "output " << i;
            // Both margins must still hold -7.0 after the call. With n = 0, the check still runs
            // and requires the kernel to write nothing.
            for (int g = 0; g < kGuard; ++g)
            {
                ASSERT_EQ(out[static_cast<size_t>(g)], -7.0);
                ASSERT_EQ(y[n + g], -7.0);
            }
        }
    }
}

std::vector<double> randomTaps(int taps, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    std::vector<double> c(static_cast<size_t>(taps));
    for (auto& v : c)
        v = u(rng);
    return c;
}

// Output counts: zero, tiny counts, and counts one either side of 8, 64, 128 and 256, so every mix
// of full vectors and tails comes up.
const int kSizes[] = {0, 1, 3, 7, 8, 9, 31, 33, 63, 64, 65, 127, 128, 129, 193, 200, 255, 256, 301};

TEST(FirKernel, RealTablesEveryLevelEverySize)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (double rate : {48000.0, 96000.0, 192000.0})
    {
        const mireo::RateTab& t = mireo::rateTab(rate);
        for (int n : kSizes)
        {
            Input in(t.linTaps, n);
            // Only the valid range is filled. History reaches back taps-1 samples, and the NaN
            // margins stay in place around it.
            for (int i = -(t.linTaps - 1); i < n; ++i)
                in.x[i] = u(rng);
            checkAllLevels(t.lin, t.linTaps, in.x, n);
        }
    }
}

// Short filters, down to fewer taps than a vector has lanes, and longer ones.
TEST(FirKernel, OtherTapCountsEveryLevelEverySize)
{
    std::mt19937 rng(12);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // Tap counts below a vector's lane count (1, 2, 5, 7) and counts one either side of 8, 16, 64
    // and 128.
    for (int taps : {1, 2, 5, 7, 8, 9, 15, 16, 17, 33, 64, 65, 129, 200})
    {
        const std::vector<double> c = randomTaps(taps, rng);
        for (int n : kSizes)
        {
            Input in(taps, n);
            for (int i = -(taps - 1); i < n; ++i)
                in.x[i] = u(rng);
            checkAllLevels(c.data(), taps, in.x, n);
        }
    }
}

// An infinite or NaN sample reaches only the outputs whose taps cover it.
TEST(FirKernel, NonFiniteSamplesReachOnlyTheirOwnOutputs)
{
    const mireo::RateTab& t = mireo::rateTab(48000.0);
    const int n = 256;
    std::mt19937 rng(13);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Input in(t.linTaps, n);
    for (int i = -(t.linTaps - 1); i < n; ++i)
        in.x[i] = u(rng);
    // An infinity at x[100] enters outputs 100 through 100+linTaps-1; the last of these lies past
    // n unless linTaps is short.
    in.x[100] = std::numeric_limits<double>::infinity();
    // A NaN in the history at x[-3] enters output i through tap k = i+3, so only outputs with i+3
    // <= linTaps-1 are affected.
    in.x[-3] = kNaN;
    // The literal sum also becomes infinite or NaN on those outputs, and same() accepts any NaN
    // for any NaN.
    checkAllLevels(t.lin, t.linTaps, in.x, n);

    mireo::kern::FirBank bank;
    bank.set(t.lin, t.linTaps);
    std::vector<double> y(static_cast<size_t>(n));
    for (Level l : simdLevels())
    {
        const AtLevel at(l);
        mireo::kern::fir(bank, in.x, n, y.data());
        for (int i = 0; i < n; ++i)
        {
            // Output i reads x[i-k] for k in 0..linTaps-1. For example, i = 100 reaches x[100] at
            // k=0, and i = linTaps-4 reaches x[-3] at k = linTaps-1.
            const bool covered = (i >= 100 && i < 100 + t.linTaps) || i < t.linTaps - 3;
            // isfinite is false for both infinities and NaN, so either kind of poisoning counts.
            EXPECT_EQ(std::isfinite(y[static_cast<size_t>(i)]), !covered) << static_cast<int>(l) << " output " << i;
        }
    }
}

// Subnormal products round to signed zeros; a sum that ends at -0 stays -0.
TEST(FirKernel, SignedZerosFromSubnormalsKeepTheirSign)
{
    const mireo::RateTab& t = mireo::rateTab(44100.0);
    const int n = 200;
    // Every sample is ±denorm_min or a signed zero, so products sit at the bottom of the range,
    // where the sign of a zero result depends on each rounding.
    const double tiny = std::numeric_limits<double>::denorm_min();
    std::mt19937 rng(14);
    std::uniform_int_distribution<int> pick(0, 3);
    const double values[] = {tiny, -tiny, 0.0, -0.0};
    Input in(t.linTaps, n);
    for (int i = -(t.linTaps - 1); i < n; ++i)
        in.x[i] = values[pick(rng)];

    // The fused reference counts its -0 outputs.
    int negativeZeros = 0;
    for (double v : literalFir(t.lin, t.linTaps, in.x, n, true))
        negativeZeros += v == 0.0 && std::signbit(v);
    // Without at least one -0 in the reference, the exact comparison below could not tell a kernel
    // that loses the sign of zero from one that keeps it.
    ASSERT_GT(negativeZeros, 0) << "the input should end some sums at -0";
    checkAllLevels(t.lin, t.linTaps, in.x, n);
}

// Input flush against an inaccessible page before its first sample or after its last:
// a read outside x[-(taps - 1)] .. x[n - 1] faults.
struct FencedInput
{
    size_t bytes = 0;
    char* base = nullptr;
    double* x = nullptr;

    FencedInput(int taps, int n, bool fenceAfter)
    {
        // dataPages rounds the data up to whole pages and adds one page of slack, so the data can
        // be placed flush against either fence. Example: 4096-byte pages, taps 9, n 7 give 120
        // bytes of data, dataPages 2 and a 4-page mapping.
        const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t data = sizeof(double) * static_cast<size_t>(taps - 1 + n);
        const size_t dataPages = (data + page - 1) / page + 1;
        bytes = (dataPages + 2) * page;
        void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // If the mapping fails, x stays nullptr, which the test rejects before any use.
        if (m == MAP_FAILED)
            return;
        base = static_cast<char*>(m);
        // The first and last pages become inaccessible, so any access to them raises a fault.
        mprotect(base, page, PROT_NONE);
        mprotect(base + bytes - page, page, PROT_NONE);
        // With fenceAfter, x[n-1] is the last double before the trailing fence. Otherwise
        // x[-(taps-1)] is the first double after the leading fence.
        char* first = fenceAfter ? base + bytes - page - data : base + page;
        x = reinterpret_cast<double*>(first) + (taps - 1);
    }
    // Unmaps only when the mapping succeeded.
    ~FencedInput()
    {
        if (base)
            munmap(base, bytes);
    }
    // Copying is deleted so that one mapping has exactly one owner that unmaps it.
    FencedInput(const FencedInput&) = delete;
    FencedInput& operator=(const FencedInput&) = delete;
};

TEST(FirKernel, ReadsNothingOutsideItsInput)
{
    std::mt19937 rng(16);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const mireo::RateTab& t = mireo::rateTab(48000.0);
    const std::vector<double> shortTaps = randomTaps(9, rng);
    for (bool after : {false, true})
        for (int n : {1, 7, 9, 63, 129, 255, 301})
            for (int set = 0; set < 2; ++set)
            {
                // Set 0 uses the 48 kHz table and set 1 uses nine random taps, so the fence is met
                // both by a long filter and by one barely wider than a vector.
                const double* c = set ? shortTaps.data() : t.lin;
                const int taps = set ? 9 : t.linTaps;
                FencedInput in(taps, n, after);
                ASSERT_NE(in.x, nullptr);
                for (int i = -(taps - 1); i < n; ++i)
                    in.x[i] = u(rng);
                // Besides the value checks, the test passes only if the kernels run without
                // touching either fence: a read even one double beyond the valid range lands on a
                // protected page.
                checkAllLevels(c, taps, in.x, n);
            }
}

// A bank set again for another table forgets the first.
TEST(FirKernel, BankSetAgainFollowsTheNewTable)
{
    const mireo::RateTab& a = mireo::rateTab(48000.0);
    const mireo::RateTab& b = mireo::rateTab(96000.0);
    const int n = 256;
    std::mt19937 rng(15);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Input in(a.linTaps, n);
    for (int i = -(a.linTaps - 1); i < n; ++i)
        in.x[i] = u(rng);

    mireo::kern::FirBank bank;
    // Setting the bank a second time must replace the first table's coefficients and tap count,
    // not merge with them.
    bank.set(a.lin, a.linTaps);
    bank.set(b.lin, b.linTaps);
    std::vector<double> y(static_cast<size_t>(n));
    for (Level l : simdLevels())
    {
        const AtLevel at(l);
        mireo::kern::fir(bank, in.x, n, y.data());
        // The expected values come from the second table alone.
        const std::vector<double> want = literalFir(b.lin, b.linTaps, in.x, n, l != Level::Base);
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(same(y[static_cast<size_t>(i)], want[static_cast<size_t>(i)])) << "output " << i;
    }
}
} // namespace

// The resampler's decimation: every instruction set bit for bit the literal sum (products
// added newest first from zero, no multiply-adds), for the factors the rates use and
// output counts round the vector widths.
TEST(DecimateKernel, EveryLevelIsTheLiteralSum)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (const int factor : {2, 3, 4})
        for (const int taps : {7, 50, 129})
        {
            std::vector<double> c(static_cast<size_t>(taps));
            for (auto& v : c)
                v = u(rng);
            for (const int n : {1, 7, 8, 33, 64})
            {
                // The newest sample for output i is x[i*factor], so the last output needs
                // x[(n-1)*factor], plus taps-1 history before x[0]. Example: factor 2, taps 7, n 8
                // give 6+14+1 = 21 samples.
                std::vector<double> buf(static_cast<size_t>(taps - 1 + (n - 1) * factor + 1));
                for (auto& v : buf)
                    v = u(rng);
                // Points past the history, so x[-(taps-1)] is buf[0].
                const double* x = buf.data() + (taps - 1);
                std::vector<double> want(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i)
                {
                    double a = 0.0;
                    // The product and the add round separately, matching the file comment's
                    // no-multiply-add rule at every level.
                    for (int k = 0; k < taps; ++k)
                        a += c[static_cast<size_t>(k)] * x[i * factor - k];
                    want[static_cast<size_t>(i)] = a;
                }
                // Scratch space handed to the kernel. Only its size is set here, and its contents
                // are never checked.
                std::vector<double> phases(static_cast<size_t>(taps + (n + 1) * factor));
                for (Level l : simdLevels())
                {
                    const AtLevel at(l);
                    // NaN prefill makes any output the kernel leaves unwritten fail same(), since
                    // every expected value is finite.
                    std::vector<double> y(static_cast<size_t>(n), kNaN);
                    mireo::kern::decimate(c.data(), taps, x, factor, n, y.data(), phases.data());
                    for (int i = 0; i < n; ++i)
                        ASSERT_TRUE(same(y[static_cast<size_t>(i)], want[static_cast<size_t>(i)]))
                            << "level " << static_cast<int>(l) << " factor " << factor << " taps " << taps << " n " << n
                            << " output " << i;
                }
            }
        }
}
