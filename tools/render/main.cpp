// Offline renderer: hosts the MIREO ex VST3 bundle and runs audio files through it.
#include "Analysis.h"
#include "Args.h"
#include "EditorShot.h"
#include "Host.h"
#include "Plot.h"
#include "Render.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace
{
// Exit status for a failed operation; kBadUsage marks bad arguments or settings.
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// Temporary outputs that a signal removes before the program leaves.
constexpr int kMaxTemps = 4;
// Fixed storage lets the signal handler read the paths without allocating.
char tempPaths[kMaxTemps][4096];
volatile std::sig_atomic_t tempCount = 0;

// Removes each registered temporary file with unlink and leaves with _exit, both of which are
// allowed in a signal handler. The status 128 + signal follows the shell convention.
extern "C" void onSignal(int sig)
{
    for (int i = 0; i < tempCount; ++i)
        ::unlink(tempPaths[i]);
    ::_exit(128 + sig);
}

void installSignalHandlers()
{
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

// Only the first line of the message is printed, after the program's prefix.
int fail(int code, const juce::String& message)
{
    std::cerr << "mireo-render: " << message.upToFirstOccurrenceOf("\n", false, false) << std::endl;
    return code;
}

juce::File fromArgument(const juce::String& path)
{
    // The shell leaves "~/" alone after "--plugin=".
    if (path.startsWith("~/"))
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(path.substring(2));
    // A relative path resolves against the current folder; an absolute one stands as given.
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

// An output written under a hidden name beside its destination, renamed into place
// only when everything has succeeded; the temporary goes away in every other case.
class PendingOutput
{
public:
    // Checks the name, the target and its folder first, so each failure gets its own message. Then
    // it creates the hidden temporary and registers it for the signal handler. Registration needs
    // a free slot and a path that fits with its terminator; otherwise a signal leaves the file
    // behind.
    bool open(const juce::String& argument, const juce::String& extension, juce::String& error)
    {
        target = fromArgument(argument);
        if (!target.hasFileExtension(extension))
        {
            error = "cannot write " + argument + ": the name must end in ." + extension;
            return false;
        }
        if (target.isDirectory())
        {
            error = "cannot write " + argument + ": it is a folder";
            return false;
        }
        if (!target.getParentDirectory().isDirectory())
        {
            error = "cannot write " + argument + ": no folder " + target.getParentDirectory().getFullPathName();
            return false;
        }
        temp = std::make_unique<juce::TemporaryFile>(target, juce::TemporaryFile::useHiddenFile);
        const auto path = temp->getFile().getFullPathName();
        if (tempCount < kMaxTemps && path.getNumBytesAsUTF8() < sizeof(tempPaths[0]))
        {
            std::strcpy(tempPaths[tempCount], path.toRawUTF8());
            tempCount = tempCount + 1;
        }
        // Opening the file proves it can be written before any rendering work is done. This also
        // creates the file, which is why it is registered first.
        juce::FileOutputStream probe(temp->getFile());
        if (probe.failedToOpen())
        {
            error = "cannot write " + argument + ": " + probe.getStatus().getErrorMessage();
            return false;
        }
        return true;
    }

    bool isOpen() const noexcept { return temp != nullptr; }
    // Requires a successful open, since it dereferences the temporary.
    juce::File file() const { return temp->getFile(); }

    bool commit(juce::String& error)
    {
        // Replaces the target with the finished temporary; call only after open succeeded.
        if (temp->overwriteTargetFileWithTemporary())
            return true;
        error = "cannot move the finished file into place at " + target.getFullPathName();
        return false;
    }

private:
    juce::File target;
    std::unique_ptr<juce::TemporaryFile> temp;
};

bool writePng(const juce::Image& image, const juce::File& file, juce::String& error)
{
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    // Rewinding and truncating empties a file that already exists, such as the one open() created,
    // before the PNG is written.
    if (image.isNull() || out.failedToOpen() || !out.setPosition(0) || !out.truncate().wasOk() ||
        !png.writeImageToStream(image, out))
    {
        error = "writing " + file.getFullPathName() + " failed";
        return false;
    }
    // Flushing before the status check also catches errors from the final buffered write.
    out.flush();
    return out.getStatus().wasOk();
}

std::unique_ptr<juce::AudioFormatReader> openInput(const juce::String& argument, juce::String& error)
{
    const auto file = fromArgument(argument);
    if (file.isDirectory())
    {
        error = "cannot read " + argument + ": it is a folder";
        return nullptr;
    }
    if (!file.existsAsFile())
    {
        error = "cannot find input " + argument;
        return nullptr;
    }
    if (!file.hasReadAccess())
    {
        error = "cannot read " + argument + ": permission denied";
        return nullptr;
    }

    juce::AudioFormatManager formats;
    // WAV is registered as the default format; AIFF and FLAC are matched by their file extensions.
    formats.registerFormat(new juce::WavAudioFormat(), true);
    formats.registerFormat(new juce::AiffAudioFormat(), false);
    formats.registerFormat(new juce::FlacAudioFormat(), false);
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(file));
    if (reader == nullptr)
    {
        // With no format for the extension the file type is unsupported; otherwise the file is
        // damaged or not what its extension says.
        if (formats.findFormatForFileExtension(file.getFileExtension()) == nullptr)
            error = "unsupported input format " + argument + ": reads WAV, AIFF and FLAC";
        else
            error = "cannot read " + argument + ": not a valid " + file.getFileExtension().substring(1).toUpperCase() +
                    " file";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "unsupported input " + argument + ": " + juce::String(reader->numChannels) +
                " channels (mono and stereo only)";
        return nullptr;
    }
    // The negated test also rejects a NaN rate.
    if (!(reader->sampleRate > 0.0))
    {
        error = "unsupported input " + argument + ": no sample rate";
        return nullptr;
    }
    return reader;
}

int outputBits(const render::Options& o, const juce::AudioFormatReader& reader)
{
    // An explicit --bits value wins, with "32f" meaning 32-bit float.
    if (o.bits.isNotEmpty())
        return o.bits == "32f" ? 32 : o.bits.getIntValue();
    const auto bits = static_cast<int>(reader.bitsPerSample);
    // Otherwise the source depth is matched: float or over 24 bits gives 32-bit float, 17 to 24
    // gives 24, 9 to 16 gives 16. Example: a 20-bit input writes 24-bit.
    if (reader.usesFloatingPointData || bits > 24)
        return 32;
    return bits > 16 ? 24 : (bits > 8 ? 16 : 8);
}

juce::String bitsText(int bits)
{
    return bits == 32 ? "32-bit float" : juce::String(bits) + "-bit";
}

juce::String db(double v, const char* unit)
{
    // Silence gives non-finite decibels, printed as -inf.
    if (!std::isfinite(v))
        return juce::String("-inf ") + unit;
    // Near-zero values print as unsigned 0.00 rather than a signed rounding.
    if (std::abs(v) < 0.005)
        return juce::String("0.00 ") + unit;
    return (v > 0.0 ? "+" : "") + juce::String(v, 2) + " " + unit;
}

int listParams(const render::Options& o)
{
    juce::String error;
    const auto bundle = o.plugin.isNotEmpty() ? fromArgument(o.plugin) : render::defaultBundle();
    // No audio is processed here, so a fixed 48 kHz and 512-sample block are enough to load the
    // plug-in.
    auto plugin = render::loadBundle(bundle, 48000.0, 512, error);
    if (plugin == nullptr)
        return fail(kFailed, error);
    const auto params = render::namedParams(*plugin);
    // Settings are applied before listing so the listing shows them.
    if (!render::applySettings(params, o.sets, error))
        return fail(kBadUsage, error);
    std::cout << render::describeParams(params) << std::flush;
    return 0;
}

int run(const render::Options& o)
{
    juce::String error;

    auto reader = openInput(o.input, error);
    if (reader == nullptr)
        return fail(kFailed, error);
    // The paths are compared after resolving, so different spellings of the same file are caught.
    if (fromArgument(o.input) == fromArgument(o.output))
        return fail(kBadUsage, "the output would overwrite the input " + o.input);
    if (o.grPlot.isNotEmpty() && fromArgument(o.grPlot) == fromArgument(o.editorPng))
        return fail(kBadUsage, "--gr-plot and --editor-png name the same file " + o.grPlot);

    // Every output is opened before the plug-in loads, so path problems fail quickly. Any early
    // return lets the temporaries' destructors delete them.
    PendingOutput audioOut, plotOut, editorOut;
    if (!audioOut.open(o.output, "wav", error))
        return fail(kFailed, error);
    if (o.grPlot.isNotEmpty() && !plotOut.open(o.grPlot, "png", error))
        return fail(kFailed, error);
    if (o.editorPng.isNotEmpty())
    {
        if (!render::haveDisplay())
            return fail(kFailed, "--editor-png needs an X display: set DISPLAY, or run under xvfb-run -a");
        if (!editorOut.open(o.editorPng, "png", error))
            return fail(kFailed, error);
    }

    const double rate = reader->sampleRate;
    const int channels = static_cast<int>(reader->numChannels);
    const auto bundle = o.plugin.isNotEmpty() ? fromArgument(o.plugin) : render::defaultBundle();
    auto plugin = render::loadBundle(bundle, rate, o.block, error);
    if (plugin == nullptr)
        return fail(kFailed, error);

    const auto params = render::namedParams(*plugin);
    if (!render::applySettings(params, o.sets, error))
        return fail(kBadUsage, error);

    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    // The layout matches the input's channel count on both sides.
    if (!plugin->setBusesLayout(layout))
        return fail(kFailed, "the plug-in refuses " + set.getDescription().toLowerCase() + " audio");
    plugin->setNonRealtime(true);
    plugin->prepareToPlay(rate, o.block);
    // The latency is read after prepareToPlay, once the plug-in knows the rate and block size.
    const int latency = render::reportedLatency(*plugin);

    const int bits = outputBits(o, *reader);
    juce::WavAudioFormat wav;
    auto stream = std::make_unique<juce::FileOutputStream>(audioOut.file());
    // The stream may reuse the existing temporary file, so it is rewound and truncated first.
    if (stream->failedToOpen() || !stream->setPosition(0) || !stream->truncate().wasOk())
        return fail(kFailed, "cannot write " + o.output + ": " + stream->getStatus().getErrorMessage());
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels), bits, {}, 0));
    if (writer == nullptr)
        return fail(kFailed, "cannot write " + o.output + " as " + bitsText(bits) + " WAV");
    // A writer created from the stream takes ownership of it, so the stream is released only after
    // creation succeeds. On failure the unique_ptr still deletes it.
    stream.release();

    render::RenderStats stats{render::LevelTrack(rate, channels), render::LevelTrack(rate, channels)};
    render::ProgressBar bar(reader->lengthInSamples, rate);
    const bool rendered = render::renderStream(
        *reader, *plugin, o.block, latency, *writer, stats, [&bar](juce::int64 done) { bar.update(done); }, error);
    bar.finish();
    // The WAV header is finished before any failure return or commit.
    writer.reset(); // completes the header
    if (!rendered)
        return fail(kFailed, error);

    const auto series = render::levelSeries(stats.input, stats.output);
    if (plotOut.isOpen())
    {
        const auto title =
            "MIREO ex  " + fromArgument(o.input).getFileName() + "  (" + render::settingsLine(params) + ")";
        if (!writePng(render::drawLevelPlot(series, title), plotOut.file(), error))
            return fail(kFailed, error);
    }
    if (editorOut.isOpen())
    {
        // The editor snapshot is fed the last second of the input, or the whole input if it is
        // shorter.
        const auto tailLength = static_cast<int>(juce::jmin<juce::int64>(reader->lengthInSamples, (juce::int64) rate));
        juce::AudioBuffer<float> tail(channels, tailLength);
        reader->read(&tail, 0, tailLength, reader->lengthInSamples - tailLength, true, true);
        if (!writePng(render::snapshotEditor(*plugin, tail, rate, o.block), editorOut.file(), error))
            return fail(kFailed, error);
    }

    // The files are moved into place only after every output has been produced.
    if (!audioOut.commit(error) || (plotOut.isOpen() && !plotOut.commit(error)) ||
        (editorOut.isOpen() && !editorOut.commit(error)))
        return fail(kFailed, error);

    juce::String model;
    for (const auto& p : params)
        if (p.id == "model")
            model = p.param->getCurrentValueAsText();
    const auto gc = render::gainChange(series);
    const double seconds = static_cast<double>(reader->lengthInSamples) / rate;

    juce::String s;
    s << "input:         " << o.input << " (" << juce::String(rate, 0) << " Hz, " << channels << " ch, "
      << static_cast<int>(reader->bitsPerSample) << "-bit" << (reader->usesFloatingPointData ? " float" : "") << ", "
      << juce::String(seconds, 3) << " s)\n";
    s << "output:        " << o.output << " (" << bitsText(bits) << " WAV)\n";
    s << "plug-in:       " << plugin->getName() << " " << plugin->getPluginDescription().version << ", "
      << bundle.getFullPathName() << "\n";
    s << "model:         " << model << "\n";
    s << "settings:      " << render::settingsLine(params) << "\n";
    s << "latency:       " << latency << " samples (" << juce::String(1000.0 * latency / rate, 2)
      << " ms), compensated\n";
    s << "input level:   peak " << db(stats.input.peakDb(), "dBFS") << ", RMS " << db(stats.input.rmsDb(), "dBFS")
      << "\n";
    s << "output level:  peak " << db(stats.output.peakDb(), "dBFS") << ", RMS " << db(stats.output.rmsDb(), "dBFS")
      << "\n";
    if (gc.windows > 0)
        s << "gain change:   mean " << db(gc.mean, "dB") << ", 5th percentile " << db(gc.p5, "dB") << ", min "
          << db(gc.min, "dB") << " (output minus input, 50 ms windows above -60 dBFS)\n";
    else
        s << "gain change:   none measured (the input never rises above -60 dBFS)\n";
    // Only integer formats clip above 0 dBFS; 32-bit float output keeps the overs.
    if (bits < 32 && stats.output.peakDb() > 0.0)
        s << "warning:       the output exceeds 0 dBFS and was clipped; --bits 32f keeps it\n";
    if (o.grPlot.isNotEmpty())
        s << "gr plot:       " << o.grPlot << "\n";
    if (o.editorPng.isNotEmpty())
        s << "editor png:    " << o.editorPng << "\n";
    std::cout << s << std::flush;

    // Resources are released only on success; early returns skip this.
    plugin->releaseResources();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    const auto parsed = render::parseArgs(args);
    // Help is checked before the parse error, so it prints even alongside other faulty arguments.
    if (parsed.options.help)
    {
        std::cout << render::helpText();
        return 0;
    }
    if (parsed.error.isNotEmpty())
        return fail(kBadUsage, parsed.error);

    // The GUI initialiser is set up for hosting the plug-in and drawing its editor, and the signal
    // handlers are installed only for real work.
    juce::ScopedJuceInitialiser_GUI gui;
    installSignalHandlers();
    return parsed.options.listParams ? listParams(parsed.options) : run(parsed.options);
}
