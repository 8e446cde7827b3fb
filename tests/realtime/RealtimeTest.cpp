// The audio path neither allocates nor locks once prepared. This binary interposes the
// allocator and the mutex lock so that any call made while a block runs is counted.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

// These glibc entry points let the interposed functions below forward to the real allocator
// without calling themselves.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
}

namespace
{
// The flag is thread-local, so allocations and locks on other threads are ignored. Only the thread
// inside a Count is measured.
thread_local bool counting = false;
std::atomic<int> allocations{0};
std::atomic<int> locks{0};

// Every interposed allocation function calls this first. free is not interposed, so releases are
// never counted.
void note()
{
    if (counting)
        ++allocations;
}

// Each Count zeroes both counters and enables counting on the current thread until it goes out of
// scope. Tests read the counters after the closing brace.
struct Count
{
    Count()
    {
        allocations = 0;
        locks = 0;
        counting = true;
    }
    ~Count() { counting = false; }
};
} // namespace

extern "C"
{
    void* malloc(size_t n)
    {
        note();
        return __libc_malloc(n);
    }
    void* calloc(size_t a, size_t b)
    {
        note();
        return __libc_calloc(a, b);
    }
    void* realloc(void* p, size_t n)
    {
        note();
        return __libc_realloc(p, n);
    }
    void* memalign(size_t a, size_t n)
    {
        note();
        return __libc_memalign(a, n);
    }
    // aligned_alloc is served by the same memalign entry point as memalign.
    void* aligned_alloc(size_t a, size_t n)
    {
        note();
        return __libc_memalign(a, n);
    }
    int posix_memalign(void** out, size_t a, size_t n)
    {
        note();
        *out = __libc_memalign(a, n);
        return *out != nullptr ? 0 : 12;
    }
    using LockFn = int (*)(pthread_mutex_t*);
    // realLock holds the next pthread_mutex_lock found after this binary's own definition.
    static LockFn realLock = nullptr;
    static bool resolving = false;

    // Resolved before main, while the process is still single-threaded.
    __attribute__((constructor(101))) static void resolveLock()
    {
        // dlsym may itself take a mutex. The flag lets that nested call return at once instead of
        // recursing into an unresolved pointer.
        resolving = true;
        realLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        resolving = false;
    }

    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        // Every lock on a counting thread is counted, including any taken inside the allocator.
        if (counting)
            ++locks;
        if (realLock == nullptr)
        {
            // A lock requested while the lookup is running is reported as acquired without
            // locking.
            if (resolving)
                return 0;
            // A lock taken before the constructor has run resolves the pointer lazily.
            resolveLock();
        }
        return realLock(m);
    }
}

namespace
{
void fill(juce::AudioBuffer<float>& b, int seed)
{
    // The fixed seed makes every block's content reproducible, with samples in -0.5 to 0.5.
    juce::Random r(seed);
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            b.setSample(c, i, r.nextFloat() - 0.5f);
}
} // namespace

// Self-check of the interposition: one malloc and one lock of a juce::CriticalSection must each be
// counted exactly once, and the free must not be.
TEST(Realtime, CountingWorks)
{
    {
        Count c;
        std::free(std::malloc(16));
        juce::CriticalSection cs;
        const juce::ScopedLock sl(cs);
    }
    EXPECT_EQ(allocations.load(), 1);
    EXPECT_EQ(locks.load(), 1);
}

TEST(Realtime, PreparedBlocksNeitherAllocateNorLock)
{
    for (double rate : {44100.0, 48000.0, 96000.0, 192000.0})
    {
        MireoProcessor proc;
        proc.prepareToPlay(rate, 512);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> f(2, 512);
        juce::AudioBuffer<double> d(2, 512);
        int i = 0;
        // Block sizes include 1, 0 and sizes that do not divide 512, all within the prepared
        // maximum.
        for (int size : {512, 1, 100, 512, 0, 333})
        {
            // The views alias the prepared storage and are built before Count starts, so their own
            // cost is not counted.
            juce::AudioBuffer<float> fv(f.getArrayOfWritePointers(), 2, 0, size);
            juce::AudioBuffer<double> dv(d.getArrayOfWritePointers(), 2, 0, size);
            // The whole float buffer is refilled, not just the view's part.
            fill(f, ++i);
            // Parameter changes from another thread land as plain atomic stores.
            proc.getParameters()[i % 9]->setValueNotifyingHost(i % 2 ? 0.9f : 0.1f);
            {
                Count c;
                proc.processBlock(fv, midi);
                proc.processBlock(dv, midi);
            }
            EXPECT_EQ(allocations.load(), 0) << rate << " block " << size;
            EXPECT_EQ(locks.load(), 0) << rate << " block " << size;
        }
    }
}

// The processor is prepared for 256 samples but given 1024. The first block may allocate, and the
// next three must not.
TEST(Realtime, ALargerBlockThanPreparedGrowsOnceThenStaysAllocationFree)
{
    MireoProcessor proc;
    proc.prepareToPlay(48000.0, 256);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> big(2, 1024);
    fill(big, 1);
    {
        Count c;
        proc.processBlock(big, midi);
    }
    EXPECT_GT(allocations.load(), 0);
    for (int k = 0; k < 3; ++k)
    {
        fill(big, k + 2);
        Count c;
        proc.processBlock(big, midi);
        EXPECT_EQ(allocations.load(), 0);
    }
}

namespace
{
// What the host and the card do between blocks: automation of every parameter, power,
// bypass and model flipped (often in the middle of a fade), the card's model switch,
// a restored project, and now and then a block holding a NaN.
struct Traffic
{
    // The state taken here is restored every 23rd block, which brings back the settings at
    // construction.
    explicit Traffic(MireoProcessor& p) : proc(p) { proc.getStateInformation(saved); }

    void between(int k)
    {
        auto& params = proc.getParameters();
        // Each parameter changes with probability one in three. Those from kMeter on get only 0 or
        // 1, and the rest get any normalised value.
        for (int i = 0; i < MireoProcessor::kNumParams; ++i)
            if (rng.nextInt(3) == 0)
                params[i]->setValueNotifyingHost(i >= MireoProcessor::kMeter ? (float) rng.nextInt(2)
                                                                             : rng.nextFloat());
        if (k % 11 == 0)
        {
            // The model is flipped from its current value, then onModelSwitch is called as the
            // card would call it.
            const float model = proc.getParameters()[MireoProcessor::kModel]->getValue() < 0.5f ? 1.0f : 0.0f;
            params[MireoProcessor::kModel]->setValueNotifyingHost(model);
            proc.onModelSwitch(model);
        }
        // k = 0 triggers this, the model flip and the NaN in fill, so the very first block sees
        // all of them.
        if (k % 23 == 0)
            proc.setStateInformation(saved.getData(), (int) saved.getSize());
    }

    template <typename T> void fill(juce::AudioBuffer<T>& b, int k)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample(c, i, (T) (rng.nextFloat() - 0.5f));
        // The NaN goes in the middle of channel 0. The guard skips empty blocks, where there is no
        // sample to write.
        if (k % 17 == 0 && b.getNumSamples() > 0)
            b.setSample(0, b.getNumSamples() / 2, std::numeric_limits<T>::quiet_NaN());
    }

    MireoProcessor& proc;
    juce::MemoryBlock saved;
    // One seeded generator feeds both between and fill, so the whole sequence depends on the order
    // of these calls.
    juce::Random rng{7};
};
} // namespace

TEST(Realtime, BlocksAmidParameterModelPowerAndBypassChangesNeitherAllocateNorLock)
{
    for (int channels : {1, 2})
        for (double rate : {44100.0, 96000.0})
        {
            MireoProcessor proc;
            juce::AudioProcessor::BusesLayout layout;
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            layout.inputBuses.add(set);
            layout.outputBuses.add(set);
            // The mono or stereo layout must be accepted before preparing, or the run would not
            // test that channel count.
            ASSERT_TRUE(proc.setBusesLayout(layout));
            proc.setRateAndBufferSizeDetails(rate, 512);
            proc.prepareToPlay(rate, 512);
            Traffic traffic(proc);
            juce::MidiBuffer midi;
            juce::AudioBuffer<float> f(channels, 512);
            juce::AudioBuffer<double> d(channels, 512);
            // k % 7 cycles through the sizes, so each of the 300 blocks of traffic meets every
            // size several times, including 0.
            const int sizes[] = {1, 7, 64, 512, 333, 0, 128};
            for (int k = 0; k < 300; ++k)
            {
                const int size = sizes[k % 7];
                juce::AudioBuffer<float> fv(f.getArrayOfWritePointers(), channels, 0, size);
                juce::AudioBuffer<double> dv(d.getArrayOfWritePointers(), channels, 0, size);
                traffic.between(k);
                traffic.fill(fv, k);
                // k + 1 puts the double buffer's NaN on different blocks from the float buffer's.
                traffic.fill(dv, k + 1);
                {
                    Count c;
                    proc.processBlock(fv, midi);
                    proc.processBlock(dv, midi);
                }
                // ASSERT stops at the first offending block, and the message says which
                // configuration and which block.
                ASSERT_EQ(allocations.load(), 0) << channels << " channels, " << rate << ", block " << k;
                ASSERT_EQ(locks.load(), 0) << channels << " channels, " << rate << ", block " << k;
            }
        }
}
