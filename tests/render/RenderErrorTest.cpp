// Bad input: one clear line on stderr, a non-zero exit, and nothing left behind.
#include "RenderSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

using rendertest::RenderDir;

namespace
{
struct ErrorCase
{
    const char* what;
    std::vector<const char*> args; // "IN" is the good input, "@x" the file x in the folder
    const char* message;
    int exitCode;
};

class RenderErrors : public RenderDir
{
protected:
    // Besides a good stereo input, the fixture creates a file with a RIFF header but no wave data,
    // a file with an .ogg name, a folder named like a WAV, and a valid three-channel file.
    void SetUp() override
    {
        RenderDir::SetUp();
        ASSERT_TRUE(
            rendertest::writeWav(dir.getChildFile("in.wav"), rendertest::programme(2, 48000.0, 0.2), 48000.0, 24));
        dir.getChildFile("garbage.wav").replaceWithText("RIFF but not really a wave file\n");
        dir.getChildFile("song.ogg").replaceWithText("OggS and some bytes\n");
        dir.getChildFile("folder.wav").createDirectory();
        ASSERT_TRUE(
            rendertest::writeWav(dir.getChildFile("three.wav"), rendertest::programme(3, 48000.0, 0.1), 48000.0, 16));
    }

    // Substitutes "IN" with the good input and "@x" with a path in the test folder, and passes
    // everything else unchanged.
    juce::StringArray expand(const std::vector<const char*>& args) const
    {
        juce::StringArray out;
        for (juce::String a : args)
            out.add(a == "IN"           ? dir.getChildFile("in.wav").getFullPathName()
                    : a.startsWith("@") ? dir.getChildFile(a.substring(1)).getFullPathName()
                                        : a);
        return out;
    }
};
} // namespace

TEST_F(RenderErrors, FailCleanly)
{
    // In these cases, argument and setting errors exit with 2 and file problems with 1.
    const ErrorCase cases[] = {
        {"missing input", {"@nothing.wav", "@out.wav"}, "cannot find input", 1},
        {"input not audio", {"@garbage.wav", "@out.wav"}, "cannot read", 1},
        {"input a folder", {"@folder.wav", "@out.wav"}, "is a folder", 1},
        {"unsupported format", {"@song.ogg", "@out.wav"}, "unsupported input format", 1},
        {"three channels", {"@three.wav", "@out.wav"}, "3 channels", 1},
        {"unknown parameter", {"--set", "foo=1", "IN", "@out.wav"}, "unknown parameter \"foo\"", 2},
        {"dial text", {"--set", "peak=banana", "IN", "@out.wav"}, "accepts Min, -1..101, Max", 2},
        {"dial out of range", {"--set", "gain=102", "IN", "@out.wav"}, "gain: no setting shows \"102\"", 2},
        {"switch text", {"--set", "mode=Medium", "IN", "@out.wav"}, "accepts Comp, Limit", 2},
        {"raw value out of range", {"--set", "mix=1.5n", "IN", "@out.wav"}, "mix: no setting shows \"1.5n\"", 2},
        {"set without value", {"--set", "peak", "IN", "@out.wav"}, "--set wants ID=VALUE", 2},
        {"bad block size", {"--block", "0", "IN", "@out.wav"}, "--block wants", 2},
        {"bad bit depth", {"--bits", "20", "IN", "@out.wav"}, "--bits wants 16, 24 or 32f", 2},
        {"unknown option", {"--louder", "IN", "@out.wav"}, "unknown option --louder", 2},
        {"missing bundle", {"--plugin", "@none.vst3", "IN", "@out.wav"}, "no VST3 bundle at", 1},
        {"output folder missing", {"IN", "@sub/out.wav"}, "cannot write", 1},
        {"output is a folder", {"IN", "@folder.wav"}, "is a folder", 1},
        {"output not WAV", {"IN", "@out.flac"}, "must end in .wav", 1},
        {"output over input", {"IN", "IN"}, "would overwrite the input", 2},
        {"plot folder missing", {"--gr-plot", "@sub/gr.png", "IN", "@out.wav"}, "cannot write", 1},
    };

    // The folder listing is taken once. Every failing run must leave it unchanged.
    const auto before = names();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto r = rendertest::run(dir, expand(c.args));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_TRUE(r.err.startsWith("mireo-render: ")) << r.err;
        EXPECT_TRUE(r.err.contains(c.message)) << r.err;
        // Exactly one newline, and it is the last character: a single line on stderr.
        EXPECT_EQ(r.err.indexOfChar('\n'), r.err.length() - 1) << "one line: " << r.err;
        // Nothing may appear on stdout, so no partial summary is printed before the error.
        EXPECT_TRUE(r.out.isEmpty()) << r.out;
        EXPECT_EQ(names(), before);
    }
}

// Ctrl-C while rendering removes the partial output and exits with 128 + SIGINT.
TEST_F(RenderErrors, InterruptLeavesNoPartialOutput)
{
    // Long enough that the render is still running when the signal comes.
    const auto longIn = dir.getChildFile("long.wav");
    // Twenty seconds of input keeps the render busy long enough to be interrupted.
    ASSERT_TRUE(rendertest::writeWav(longIn, rendertest::programme(2, 48000.0, 20.0), 48000.0, 16));
    const auto before = names();

    auto child = rendertest::start(dir, {"--plugin", rendertest::bundle(), "--gr-plot",
                                         dir.getChildFile("gr.png").getFullPathName(), longIn.getFullPathName(),
                                         dir.getChildFile("out.wav").getFullPathName()});
    ASSERT_GT(child.pid, 0);

    // Wait until audio is going into the hidden temporary, so the signal lands mid-render.
    bool started = false;
    // Polls once a millisecond, for up to about 30000 tries.
    for (int i = 0; i < 30000 && !started; ++i)
    {
        // The temporary counts as started once it holds more than 100000 bytes.
        for (const auto& f : dir.findChildFiles(juce::File::findFiles, false, ".out*.wav"))
            started = started || f.getSize() > 100000;
        if (!started)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(started);
    // The signal is sent only after the temporary has grown, so it arrives mid-render.
    kill(child.pid, SIGINT);
    const auto r = rendertest::finish(child);

    EXPECT_EQ(r.exitCode, 128 + SIGINT) << r.err << r.out;
    // Neither the temporary nor the plot may remain after the interrupt.
    EXPECT_EQ(names(), before);
}

TEST_F(RenderErrors, HelpDocumentsEveryOption)
{
    const auto r = rendertest::run(dir, {"--help"});
    EXPECT_EQ(r.exitCode, 0);
    // Help goes to stdout only and exits with 0.
    EXPECT_TRUE(r.err.isEmpty());
    for (const char* option : {"--set ID=VALUE", "--block N", "--bits 16|24|32f", "--plugin PATH", "--gr-plot FILE",
                               "--editor-png FILE", "--list-params", "--help", "example:"})
        EXPECT_TRUE(r.out.contains(option)) << option;
}
