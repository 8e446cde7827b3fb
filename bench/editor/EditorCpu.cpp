// mireo-editor-cpu: the editor's own CPU while its meter moves. Opens the plug-in's
// editor in a desktop window (run it under xvfb-run where there is no display), plays
// the benchmark programme through the processor on an audio thread in real time so the
// meter feed moves, and after a settling second measures for the given time (default
// 10 s) the CPU time of the message thread, which runs the editor's 60 Hz timer and all
// its painting, and of the whole process. Prints percentages of one core, and how often
// the meter was painted per second, to show it kept moving.
//
// The optional second argument picks what drives the window instead:
//   still   no audio: the needle rests and nothing is repainted, so what remains is the
//           editor's timer, the window's own timer and the X connection;
//   pixel   no audio; one opaque pixel of the card is repainted on every editor tick,
//           which adds what any repaint through the window costs;
//   replay  no audio; the needle and the header's gain step through the programme's
//           trace, one value per editor tick, so runs repaint the same boxes and can be
//           compared with each other more closely than live ones.
//   paint   no window and no timers: the trace's ticks run back to back, each painting
//           the editor into an image only where the meter and header asked, as the window's peer
//           would (clear, then paint); prints the CPU per tick of the editor's own
//           work and drawing, without the X round trips or the waits between ticks,
//           steadier than the timed runs.
//
//   xvfb-run -a build/bench/mireo-editor-cpu [seconds] [still|pixel|replay|paint]
#include "../BenchProgramme.h"
#include "PluginProcessor.h"
#include "XDisplay.h"
#include "cardui/CardEditor.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{

double cpuSeconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One opaque pixel that counts its paints; as the card's art the editor repaints it on
// every tick.
struct Pixel : juce::Component
{
    std::uint64_t paints = 0;

    Pixel() { setOpaque(true); }

    void paint(juce::Graphics& g) override
    {
        ++paints;
        g.fillAll(juce::Colours::white);
    }
};
} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const char* drive = argc > 2 ? argv[2] : "live";
    const bool live = std::strcmp(drive, "live") == 0, still = std::strcmp(drive, "still") == 0,
               pixel = std::strcmp(drive, "pixel") == 0, replay = std::strcmp(drive, "replay") == 0,
               paintOnly = std::strcmp(drive, "paint") == 0;
    if (!(seconds > 0.0) || !(live || still || pixel || replay || paintOnly))
    {
        std::fprintf(stderr, "usage: mireo-editor-cpu [seconds] [still|pixel|replay|paint]\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    MireoProcessor proc;
    proc.setPlayConfigDetails(2, 2, rate, block);
    proc.prepareToPlay(rate, block);
    // The meter shows the output level ("+4dB" scale) so the needle follows the programme.
    proc.getParameters()[MireoProcessor::kMeter]->setValueNotifyingHost(1.0f);

    const bench::Programme input = bench::programme(rate, 8.0);

    // For a replay: the feed's needle and gain after every 16 ms of the programme (3
    // blocks of 256 samples), played through the processor before the editor opens.
    std::vector<float> traceNeedle, traceGr;
    if (replay || paintOnly)
    {
        constexpr int part = 256;
        juce::AudioBuffer<float> buffer(2, part);
        juce::MidiBuffer midi;
        for (size_t pos = 0; pos + part <= input[0].size(); pos += part)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < part; ++i)
                    buffer.setSample(c, i,
                                     static_cast<float>(input[static_cast<size_t>(c)][pos + static_cast<size_t>(i)]));
            proc.processBlock(buffer, midi);
            if ((pos / part) % 3 == 2)
            {
                traceNeedle.push_back(proc.getFeed().needle.load());
                traceGr.push_back(proc.getFeed().grDb.load());
            }
        }
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor(proc.createEditor());
    auto* card = dynamic_cast<cardui::CardEditor*>(editor.get());
    if (card == nullptr)
    {
        std::fprintf(stderr, "mireo-editor-cpu: the editor is not the card\n");
        return 1;
    }
    auto& surface = card->getSurface();
    auto& meter = surface.meter;

    size_t traceAt = 0;
    if (replay || paintOnly)
        // The meter takes its needle once per tick; the header's gain goes with it.
        meter.getNeedle = [&]
        {
            const size_t i = traceAt++ % traceNeedle.size();
            proc.getFeed().grDb.store(traceGr[i]);
            return traceNeedle[i];
        };

    if (paintOnly)
    {
        // The trace over and over for the given time, the ticks back to back.
        juce::Image canvas(juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics g(canvas);
            editor->paintEntireComponent(g, true);
        }
        const auto meterAt = meter.getPosition();
        std::uint64_t ticks = 0, painted = 0, boxPixels = 0;
        const double start = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        double used = 0.0;
        while (used < seconds)
        {
            card->timerCallback();
            ++ticks;
            juce::RectangleList<int> region(meter.pendingRepaint() + meterAt);
            region.add(surface.pendingStat());
            if (!region.isEmpty())
            {
                for (const auto& r : region)
                {
                    canvas.clear(r);
                    boxPixels += static_cast<std::uint64_t>(r.getWidth() * r.getHeight());
                }
                {
                    juce::Graphics g(canvas);
                    g.reduceClipRegion(region);
                    editor->paintEntireComponent(g, true);
                }
                ++painted;
            }
            if ((ticks & 255) == 0)
                used = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        }
        used = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
        std::printf("over %.1f s of CPU, %llu ticks of the programme's trace painted back to back:\n", used,
                    static_cast<unsigned long long>(ticks));
        std::printf("  paints:                                          %5.1f %% of the ticks\n",
                    100.0 * static_cast<double>(painted) / static_cast<double>(ticks));
        std::printf("  pixels per paint:                                %5.0f\n",
                    static_cast<double>(boxPixels) / static_cast<double>(painted));
        std::printf("  CPU per tick, the paint included:                %5.1f us\n",
                    1e6 * used / static_cast<double>(ticks));
        std::printf("  at 60 ticks a second:                            %5.2f %% of one core\n",
                    100.0 * 60.0 * used / static_cast<double>(ticks));
        return 0;
    }

    Pixel* dot = nullptr;
    if (pixel)
    {
        // A pixel of the picture frame, outside the meter.
        surface.art = std::make_unique<Pixel>();
        dot = static_cast<Pixel*>(surface.art.get());
        surface.addAndMakeVisible(*dot);
        dot->setBounds(23, 59, 1, 1);
    }

    tolerateXErrors();
    editor->addToDesktop(0);
    editor->setTopLeftPosition(40, 40);
    editor->setVisible(true);

    // How often the window's own timer, which performs the repaints, calls back.
    std::uint64_t vblanks = 0;
    juce::VBlankAttachment vblank(editor.get(), [&] { ++vblanks; });

    // The audio thread: real-time blocks of the programme.
    std::atomic<bool> running{true};
    std::atomic<double> audioCpu{0.0};
    std::thread audio(
        [&]
        {
            if (!live)
                return;
            juce::AudioBuffer<float> buffer(2, block);
            juce::MidiBuffer midi;
            size_t pos = 0;
            const double period = block / rate;
            double next = wallSeconds();
            while (running.load())
            {
                if (pos + block > input[0].size())
                    pos = 0;
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample(
                            c, i, static_cast<float>(input[static_cast<size_t>(c)][pos + static_cast<size_t>(i)]));
                proc.processBlock(buffer, midi);
                pos += block;
                audioCpu.store(cpuSeconds(CLOCK_THREAD_CPUTIME_ID));
                next += period;
                const double wait = next - wallSeconds();
                if (wait > 0.0)
                    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
            }
        });

    // The message loop runs as in an application or a host, waiting for events; the
    // timed variant JUCE offers polls every millisecond instead, a cost of the harness.
    // The first second settles the first paints and the face caches.
    auto paints = [&] { return dot != nullptr ? dot->paints : meter.paints; };
    auto* mm = juce::MessageManager::getInstance();
    // The message thread's CPU second by second as well: the machine's other load comes
    // and goes, and the median second shows the editor's own share more steadily than the
    // mean over the whole run.
    struct Seconds : juce::Timer
    {
        std::vector<std::pair<double, double>> marks; // wall, message thread CPU
        void mark() { marks.emplace_back(wallSeconds(), cpuSeconds(CLOCK_THREAD_CPUTIME_ID)); }
        void timerCallback() override { mark(); }
    } perSecond;
    perSecond.marks.reserve(static_cast<size_t>(seconds) + 4);
    double msgStart = 0.0, procStart = 0.0, audioStart = 0.0, wallStart = 0.0;
    double msg = 0.0, all = 0.0, aud = 0.0, wall = 0.0;
    std::uint64_t framesStart = 0, framesEnd = 0, vblanksStart = 0, vblanksEnd = 0;
    juce::Timer::callAfterDelay(1000,
                                [&]
                                {
                                    msgStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
                                    procStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
                                    audioStart = audioCpu.load();
                                    wallStart = wallSeconds();
                                    framesStart = paints();
                                    vblanksStart = vblanks;
                                    perSecond.mark();
                                    perSecond.startTimer(1000);
                                });
    juce::Timer::callAfterDelay(1000 + static_cast<int>(seconds * 1000.0),
                                [&]
                                {
                                    wall = wallSeconds() - wallStart;
                                    msg = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - msgStart;
                                    all = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - procStart;
                                    aud = audioCpu.load() - audioStart;
                                    framesEnd = paints();
                                    vblanksEnd = vblanks;
                                    perSecond.stopTimer();
                                    // The last stretch counts when it is most of a second.
                                    if (wallSeconds() - perSecond.marks.back().first >= 0.5)
                                        perSecond.mark();
                                    mm->stopDispatchLoop();
                                });
    mm->runDispatchLoop();

    running.store(false);
    audio.join();
    const int w = editor->getWidth(), h = editor->getHeight();
    vblank = juce::VBlankAttachment();
    editor.reset();

    std::printf("over %.1f s with the editor open (%dx%d), %s:\n", wall, w, h,
                live    ? "the meter moving"
                : still ? "the meter still"
                : pixel ? "one pixel repainted per tick"
                        : "the meter replaying the programme");
    std::printf("  %s paints:                                    %5.1f per second\n", pixel ? "pixel" : "meter",
                static_cast<double>(framesEnd - framesStart) / wall);
    std::printf("  window's vblank callbacks:                       %5.1f per second\n",
                static_cast<double>(vblanksEnd - vblanksStart) / wall);
    std::printf("  message thread (the editor: timer and painting): %5.2f %% of one core\n", 100.0 * msg / wall);
    std::vector<double> shares;
    for (size_t i = 1; i < perSecond.marks.size(); ++i)
        shares.push_back(100.0 * (perSecond.marks[i].second - perSecond.marks[i - 1].second) /
                         (perSecond.marks[i].first - perSecond.marks[i - 1].first));
    if (!shares.empty())
    {
        std::sort(shares.begin(), shares.end());
        std::printf("  message thread, second by second:                %5.2f %% median (%.2f to %.2f, %zu s)\n",
                    shares[shares.size() / 2], shares.front(), shares.back(), shares.size());
    }
    if (live)
        std::printf("  audio thread (both models, real time):           %5.2f %% of one core\n", 100.0 * aud / wall);
    std::printf("  whole process:                                   %5.2f %% of one core\n", 100.0 * all / wall);
    std::fflush(stdout);
    return 0;
}
