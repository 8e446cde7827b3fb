/*
 * Runs the renderer executable as a child process for tests, and moves test audio between buffers
 * and WAV files. start spawns it with stdout and stderr sent to files beside the test folder, and
 * finish waits for it, collects its exit code and text, and deletes those files; run chains the
 * two after putting the bundle arguments first. runWithTerminal instead gives stderr a
 * pseudo-terminal and reads it while the child runs. RenderDir gives each test its own temporary
 * folder, and writeWav, readWav and programme make and read the audio.
 */
#pragma once

// Runs the built mireo-render as a child process and handles the audio files around it.
#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

// Declared so posix_spawn can hand the test's own environment to the child.
extern char** environ;

namespace rendertest
{
inline juce::String bundle()
{
    return MIREO_VST3_BUNDLE;
}

// pid stays -1 when spawning failed; out and err are the files finish reads and then deletes.
struct Child
{
    pid_t pid = -1;
    juce::File out, err;
};

// Starts mireo-render with `args`, its stdout and stderr going to files in `dir`.
inline Child start(const juce::File& dir, const juce::StringArray& args)
{
    Child c;
    // Beside the folder, so that the folder holds only what the renderer leaves.
    c.out = dir.getSiblingFile(dir.getFileName() + ".stdout");
    c.err = dir.getSiblingFile(dir.getFileName() + ".stderr");
    // storage owns the strings and argv points into them, so storage must outlive posix_spawn;
    // argv[0] is both the path spawned and the child's own name.
    std::vector<std::string> storage{MIREO_RENDER_EXE};
    for (const auto& a : args)
        storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as fd 1 and 2, truncated so a rerun never sees output from an earlier
    // run.
    posix_spawn_file_actions_addopen(&actions, 1, c.out.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, c.err.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // On failure pid goes back to -1, so finish skips waitpid but still reads the files.
    if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
}

struct Result
{
    int exitCode = -1; // -1 when it did not exit normally
    juce::String out, err;
};

inline Result finish(Child& c)
{
    Result r;
    int status = 0;
    // exitCode stays -1 when there was no child, when waitpid failed or when a signal ended the
    // child.
    if (c.pid > 0 && waitpid(c.pid, &status, 0) == c.pid && WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    r.out = c.out.loadFileAsString();
    r.err = c.err.loadFileAsString();
    c.out.deleteFile();
    c.err.deleteFile();
    return r;
}

// Runs mireo-render on the built bundle with stderr on a pseudo-terminal; returns what
// the terminal received.
inline juce::String runWithTerminal(juce::StringArray args, int& exitCode)
{
    exitCode = -1;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // On any failure here the child is never started: the result is an empty string with exitCode
    // -1.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return {};
    // Copied at once, because ptsname returns a static buffer that a later call may overwrite.
    const std::string slave = ptsname(master);

    args.insert(0, "--plugin");
    args.insert(1, bundle());
    std::vector<std::string> storage{MIREO_RENDER_EXE};
    for (const auto& a : args)
        storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout is discarded, so only stderr reaches the terminal; O_NOCTTY keeps the slave from
    // becoming the child's controlling terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, slave.c_str(), O_RDWR | O_NOCTTY, 0);
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);

    // Drained while it runs, or the child would block on a full terminal.
    std::string seen;
    // Non-blocking, so read fails when nothing is waiting instead of stalling, and the loop gets
    // to poll waitpid.
    fcntl(master, F_SETFL, O_NONBLOCK);
    int status = 0;
    // done starts true when the spawn failed, so the loop is skipped and there is no pid to wait
    // for.
    for (bool done = !spawned; !done;)
    {
        char buf[4096];
        ssize_t got;
        while ((got = read(master, buf, sizeof(buf))) > 0)
            seen.append(buf, (size_t) got);
        done = waitpid(pid, &status, WNOHANG) == pid;
        if (!done)
            usleep(2000);
    }
    // One last drain after the exit picks up whatever the child wrote after the last read in the
    // loop.
    char buf[4096];
    ssize_t got;
    while ((got = read(master, buf, sizeof(buf))) > 0)
        seen.append(buf, (size_t) got);
    close(master);
    if (spawned && WIFEXITED(status))
        exitCode = WEXITSTATUS(status);
    return juce::String(seen);
}

// Runs mireo-render on the built bundle and waits for it.
inline Result run(const juce::File& dir, juce::StringArray args)
{
    args.insert(0, "--plugin");
    args.insert(1, bundle());
    auto c = start(dir, args);
    return finish(c);
}

// The line of the summary that starts with `label`, without the label.
inline juce::String summaryLine(const juce::String& out, const juce::String& label)
{
    // The first matching line wins: for the label "Peak:" the line "Peak:  -1.0 dB" gives "-1.0
    // dB". Without a match the result is an empty string.
    for (const auto& line : juce::StringArray::fromLines(out))
        if (line.startsWith(label))
            return line.substring(label.length()).trim();
    return {};
}

// A fresh folder per test, removed afterwards.
class RenderDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::getSpecialLocation(juce::File::tempDirectory)
                  .getNonexistentChildFile("mireo-render-test", "", false);
        ASSERT_TRUE(dir.createDirectory().wasOk());
    }
    void TearDown() override { dir.deleteRecursively(); }

    juce::StringArray names() const
    {
        // Hidden files count: the renderer's temporaries are hidden.
        juce::StringArray n;
        for (const auto& f : dir.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
            n.add(f.getFileName());
        n.sort(false);
        return n;
    }

    juce::File dir;
};

inline bool writeWith(juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio,
                      double rate, int bits)
{
    file.deleteFile();
    // The writer takes the stream only once it exists: released after the null check, the stream
    // is otherwise deleted here when the writer could not be made.
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples());
}

inline bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::WavAudioFormat wav;
    return writeWith(wav, file, audio, rate, bits);
}

struct WavFile
{
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
    int bits = 0;
    bool isFloat = false;
};

inline WavFile readWav(const juce::File& file)
{
    WavFile w;
    juce::WavAudioFormat wav;
    // The reader owns the stream. When the file cannot be read, the WavFile comes back with rate 0
    // and no audio.
    std::unique_ptr<juce::AudioFormatReader> reader(wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return w;
    w.rate = reader->sampleRate;
    w.bits = (int) reader->bitsPerSample;
    w.isFloat = reader->usesFloatingPointData;
    w.audio.setSize((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read(&w.audio, 0, (int) reader->lengthInSamples, 0, true, true);
    return w;
}

// Level changes of noise and tone: something for the gain cell to work on.
inline juce::AudioBuffer<float> programme(int channels, double rate, double seconds)
{
    // The length is truncated, so 1.5 s at 48000 Hz gives 72000 samples.
    juce::AudioBuffer<float> b(channels, (int) (seconds * rate));
    // A fixed seed makes the noise the same on every run.
    juce::Random rng(1234);
    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        const double t = i / rate;
        // The period is 0.6 s, loud for the first 0.3 s: at t = 0.45 fmod gives 0.45, so the level
        // is 0.05.
        const double level = std::fmod(t, 0.6) < 0.3 ? 0.6 : 0.05;
        const double tone = std::sin(2.0 * juce::MathConstants<double>::pi * 220.0 * t);
        for (int c = 0; c < channels; ++c)
            b.setSample(c, i, (float) (level * (0.7 * tone + 0.3 * (rng.nextDouble() * 2.0 - 1.0))));
    }
    return b;
}
} // namespace rendertest
