/*
 * Turns the command-line words into Options or an error message, and holds the usage text.
 * parseArgs walks the words once, splitting the --name=value form, setting flags, collecting file
 * names and checking each valued option as soon as it meets it. The first problem stops parsing
 * and leaves its message in error. The help and --list-params flags skip the check for exactly two
 * file names.
 */
#include "Args.h"

namespace render
{
namespace
{
// Options that need a value, either joined by "=" or as the next word; any other dash word that is
// not a flag is rejected as unknown.
bool takesValue(const juce::String& name)
{
    return name == "--set" || name == "--block" || name == "--bits" || name == "--plugin" || name == "--gr-plot" ||
           name == "--editor-png";
}
} // namespace

ParsedArgs parseArgs(const juce::StringArray& args)
{
    ParsedArgs r;
    Options& o = r.options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        juce::String name = args[i];
        juce::String value;
        bool hasValue = false;

        // After "--" every remaining word is a file name, even one that starts with a dash.
        if (name == "--")
        {
            for (++i; i < args.size(); ++i)
                positional.add(args[i]);
            break;
        }
        // Only double-dash words are split at the first "=", so "--set=peak=45" yields name --set
        // and value "peak=45".
        if (name.startsWith("--") && name.containsChar('='))
        {
            value = name.fromFirstOccurrenceOf("=", false, false);
            name = name.upToFirstOccurrenceOf("=", false, false);
            hasValue = true;
        }

        // Flags are checked after the split, so "--help=x" still counts as --help.
        if (name == "-h" || name == "--help")
        {
            o.help = true;
            continue;
        }
        if (name == "--list-params")
        {
            o.listParams = true;
            continue;
        }
        // A lone "-" is treated as a file name, not an option.
        if (!name.startsWith("-") || name == "-")
        {
            positional.add(name);
            continue;
        }
        if (!takesValue(name))
        {
            r.error = "unknown option " + name + " (see --help)";
            return r;
        }
        if (!hasValue)
        {
            // A valued option as the last word has nothing to take, so it is an error rather than
            // a silent default.
            if (i + 1 >= args.size())
            {
                r.error = name + " needs a value (see --help)";
                return r;
            }
            value = args[++i];
        }

        if (name == "--set")
        {
            // The value needs an "=" with a non-empty id before it; the part after "=" may be
            // empty, and both sides are trimmed.
            if (!value.containsChar('=') || value.startsWithChar('='))
            {
                r.error = "--set wants ID=VALUE, got \"" + value + "\"";
                return r;
            }
            o.sets.emplace_back(value.upToFirstOccurrenceOf("=", false, false).trim(),
                                value.fromFirstOccurrenceOf("=", false, false).trim());
        }
        else if (name == "--block")
        {
            const auto t = value.trim();
            // The six-digit limit keeps getIntValue within int range before the 1..65536 bounds
            // are tested, e.g. "0000512" is refused by length alone.
            if (!t.containsOnly("0123456789") || t.isEmpty() || t.length() > 6 || t.getIntValue() < 1 ||
                t.getIntValue() > 65536)
            {
                r.error = "--block wants a whole number of samples from 1 to 65536, got \"" + value + "\"";
                return r;
            }
            o.block = t.getIntValue();
        }
        else if (name == "--bits")
        {
            // Lower-cased first, so "32F" is accepted; a bare "32" is stored as "32f", leaving
            // three possible stored values.
            const auto t = value.trim().toLowerCase();
            if (t == "16" || t == "24")
                o.bits = t;
            else if (t == "32f" || t == "32")
                o.bits = "32f";
            else
            {
                r.error = "--bits wants 16, 24 or 32f, got \"" + value + "\"";
                return r;
            }
        }
        else if (name == "--plugin")
            o.plugin = value;
        else if (name == "--gr-plot")
            o.grPlot = value;
        else if (name == "--editor-png")
            o.editorPng = value;
    }

    // Help and parameter listing need no files, so the positional count is not checked for them.
    if (o.help || o.listParams)
        return r;
    if (positional.size() != 2)
    {
        // Zero or one name gets the generic message; three or more list all the names given.
        r.error = positional.size() < 2 ? "expected an input and an output file (see --help)"
                                        : "too many file names: " + positional.joinIntoString(" ");
        return r;
    }
    o.input = positional[0];
    o.output = positional[1];
    return r;
}

juce::String helpText()
{
    // The raw string is printed as it stands, so its line breaks and column alignment are the
    // layout the user sees.
    return R"(mireo-render: process an audio file through the MIREO ex VST3 plug-in, offline.

usage: mireo-render [options] INPUT OUTPUT.wav
       mireo-render [--plugin PATH] [--set ID=VALUE ...] --list-params

INPUT is a WAV, AIFF or FLAC file, mono or stereo, at any sample rate. OUTPUT is
written as WAV, sample for sample aligned with INPUT and of the same length (the
plug-in's latency is compensated). Every output is first written to a hidden file
beside its destination and renamed at the end, so an error or Ctrl-C leaves none.

options:
  --set ID=VALUE     set a parameter before processing; repeatable. VALUE is a text
                     as the card shows it (peak=45, mode=Limit, meter=+4dB, model=W,
                     power=Off; case does not matter, a dB unit may be left out) or a
                     raw normalised value with an n suffix (peak=0.4n)
  --block N          processing block size in samples (default 512)
  --bits 16|24|32f   output sample format (default: the input's bit depth;
                     32-bit input is written as 32-bit float)
  --plugin PATH      the VST3 bundle to host (default: ~/.vst3/MIREO ex.vst3 if it
                     exists, else the bundle in the build tree)
  --gr-plot FILE     write a PNG plot of input level, output level and gain change
                     over time
  --editor-png FILE  write a PNG of the plug-in's card editor after processing. The
                     hosted editor is a native window the host cannot capture, so
                     the card is drawn by a local copy of the plug-in that takes
                     over the hosted instance's state. Needs an X display.
  --list-params      print each parameter's id, name, normalised value, text and
                     the texts it accepts (after any --set), then exit
  -h, --help         show this help

The summary on stdout gives the input and output peak and RMS levels in dBFS, the
gain change measured from the audio (output minus input level over 50 ms windows
where the input is above -60 dBFS: mean, 5th percentile and minimum), the model and
the latency compensated. A progress bar goes to stderr when it is a terminal and
the input is longer than five seconds.

exit status: 0 done, 1 a file or the plug-in failed, 2 bad command line or
parameter value, 130 interrupted.

example:
  mireo-render --set peak=45 --set gain=30 --set mode=Limit --set emph=20 \
      --set mix=80 --set model=W --gr-plot vocal-gr.png vocal.wav vocal-mireo.wav
)";
}
} // namespace render
