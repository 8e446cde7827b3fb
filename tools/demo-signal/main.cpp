// Writes the demo programme the renderer is shown on: speech-like phrases, quiet then
// loud, followed by a drum-like pattern, quiet then loud. Deterministic.
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Band-pass biquad with 0 dB peak, transposed direct form II.
struct BandPass
{
    double b0 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;

    void set(double fc, double q, double fs)
    {
        const double w = 2.0 * kPi * fc / fs, alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos(w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double operator()(double x)
    {
        const double y = b0 * x + z1;
        z1 = -a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Scales both channels over [from, to) so that their joint peak is `peakDb`.
void normalise(std::vector<double>& l, std::vector<double>& r, size_t from, size_t to, double peakDb)
{
    double peak = 0.0;
    for (size_t i = from; i < to; ++i)
        peak = std::max({peak, std::abs(l[i]), std::abs(r[i])});
    if (peak <= 0.0)
        return;
    const double g = std::pow(10.0, peakDb / 20.0) / peak;
    for (size_t i = from; i < to; ++i)
    {
        l[i] *= g;
        r[i] *= g;
    }
}

// Syllables on a gliding pitch through changing vowel formants, with the odd hiss.
void speech(std::vector<double>& out, size_t from, size_t to, double fs, juce::Random& rng)
{
    static const double kVowels[][3] = {
        {730, 1090, 2440}, {270, 2290, 3010}, {300, 870, 2240}, {530, 1840, 2480}, {570, 840, 2410}};
    BandPass formant[3];
    BandPass hiss;
    hiss.set(5500.0, 1.2, fs);

    double phase = 0.0;
    size_t t = from;
    int inPhrase = 0;
    while (t < to)
    {
        const auto length = static_cast<size_t>((0.12 + 0.16 * rng.nextDouble()) * fs);
        const auto& vowel = kVowels[rng.nextInt(5)];
        for (int k = 0; k < 3; ++k)
            formant[k].set(vowel[k], 6.0 + 4.0 * k, fs);
        const double f0 = 110.0 + 60.0 * rng.nextDouble(), glide = (rng.nextDouble() - 0.6) * 40.0;
        const bool fricative = rng.nextInt(3) == 0;

        for (size_t i = 0; i < length && t + i < to; ++i)
        {
            const double u = static_cast<double>(i) / static_cast<double>(length);
            const double f = f0 + glide * u;
            phase += f / fs;
            phase -= std::floor(phase);
            double pulse = 0.0; // band-limited buzz, harmonics falling 6 dB per octave
            for (int h = 1; h * f < 4000.0; ++h)
                pulse += std::sin(2.0 * kPi * h * phase) / h;
            const double env = std::sin(kPi * std::min(1.0, u * 1.15)) * (1.0 - 0.3 * u);
            double voiced = 0.0;
            for (int k = 0; k < 3; ++k)
                voiced += formant[k](pulse) / (1.0 + k);
            double noise = 0.0;
            if (fricative && u < 0.25)
                noise = hiss(rng.nextDouble() * 2.0 - 1.0) * std::sin(kPi * u / 0.25) * 0.6;
            out[t + i] += voiced * env + noise;
        }
        t += length;
        if (++inPhrase >= 4 + rng.nextInt(3))
        {
            inPhrase = 0;
            t += static_cast<size_t>(0.25 * fs);
        }
        else
            t += static_cast<size_t>((0.03 + 0.05 * rng.nextDouble()) * fs);
    }
}

// Kick on 1 and 3, snare on 2 and 4, closed hat on every eighth, at 120 beats a minute.
void drums(std::vector<double>& left, std::vector<double>& right, size_t from, size_t to, double fs, juce::Random& rng)
{
    const auto eighth = static_cast<size_t>(0.25 * fs);
    BandPass hatBand, snareBand;
    hatBand.set(8000.0, 0.8, fs);
    snareBand.set(1800.0, 0.7, fs);
    for (size_t start = from, step = 0; start < to; start += eighth, ++step)
    {
        const auto length = std::min(static_cast<size_t>(0.4 * fs), to - start);
        const bool kick = step % 4 == 0, snare = step % 4 == 2;
        double phase = 0.0;
        for (size_t i = 0; i < length; ++i)
        {
            const double s = static_cast<double>(i) / fs;
            double mono = 0.0, hat = 0.0;
            if (kick)
            {
                phase += (50.0 + 90.0 * std::exp(-s / 0.03)) / fs;
                mono += std::sin(2.0 * kPi * phase) * std::exp(-s / 0.12);
            }
            if (snare)
            {
                mono += 0.5 * std::sin(2.0 * kPi * 190.0 * s) * std::exp(-s / 0.05);
                mono += 0.7 * snareBand(rng.nextDouble() * 2.0 - 1.0) * std::exp(-s / 0.07);
            }
            hat = 0.35 * hatBand(rng.nextDouble() * 2.0 - 1.0) * std::exp(-s / 0.02);
            left[start + i] += mono + 0.8 * hat;
            right[start + i] += mono + 1.2 * hat;
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    juce::String outPath;
    double fs = 48000.0, seconds = 8.0;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a(argv[i]);
        if ((a == "--rate" || a == "--seconds") && i + 1 < argc)
            (a == "--rate" ? fs : seconds) = juce::String(argv[++i]).getDoubleValue();
        else if (a == "-h" || a == "--help" || a.startsWith("-") || outPath.isNotEmpty())
        {
            std::cerr << "usage: mireo-demo-signal [--rate HZ] [--seconds S] OUT.wav\n"
                         "writes a stereo 24-bit demo: speech-like phrases (quiet, then loud) and a\n"
                         "drum-like pattern (quiet, then loud), in equal parts\n";
            return a == "-h" || a == "--help" ? 0 : 2;
        }
        else
            outPath = a;
    }
    if (outPath.isEmpty() || !(fs >= 8000.0 && fs <= 384000.0) || !(seconds >= 1.0 && seconds <= 600.0))
    {
        std::cerr << "mireo-demo-signal: need OUT.wav, a rate from 8000 to 384000 Hz and 1 to 600 seconds\n";
        return 2;
    }

    const auto n = static_cast<size_t>(seconds * fs);
    const size_t quarter = n / 4;
    std::vector<double> left(n, 0.0), right(n, 0.0);
    juce::Random rng(0x6d697265);

    speech(left, 0, 2 * quarter, fs, rng);
    std::copy(left.begin(), left.begin() + (long) (2 * quarter), right.begin());
    drums(left, right, 2 * quarter, n, fs, rng);
    normalise(left, right, 0, quarter, -24.0);
    normalise(left, right, quarter, 2 * quarter, -6.0);
    normalise(left, right, 2 * quarter, 3 * quarter, -20.0);
    normalise(left, right, 3 * quarter, n, -3.0);

    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(outPath);
    out.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream>(out);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        stream->openedOk() ? wav.createWriterFor(stream.get(), fs, 2, 24, {}, 0) : nullptr);
    if (writer == nullptr)
    {
        std::cerr << "mireo-demo-signal: cannot write " << outPath << "\n";
        return 1;
    }
    stream.release();

    juce::AudioBuffer<float> buffer(2, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
    {
        buffer.setSample(0, static_cast<int>(i), static_cast<float>(left[i]));
        buffer.setSample(1, static_cast<int>(i), static_cast<float>(right[i]));
    }
    if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
    {
        writer.reset();
        out.deleteFile();
        std::cerr << "mireo-demo-signal: writing " << outPath << " failed\n";
        return 1;
    }
    return 0;
}
