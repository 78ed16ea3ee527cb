/*
 * Synthesizes six parts from formulas of time, so the demo needs no audio files and is the same on
 * each run. Each part function hands a voice, a function from seconds to one sample, to render,
 * which calls it for every frame and returns the buffer. makeDemoMultitrack then scales the
 * buffers by kPartLevel and moves each into a MemoryStem with its pan and fader. The note tables
 * wrap by modulo and fill the eight seconds exactly once.
 */
#include "demo_multitrack.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace velmora_cli {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBeat = 0.5;  // seconds at 120 beats per minute
// Keeps the plain sum's peaks near -4 dBFS, inside the bus decode's range.
constexpr double kPartLevel = 0.5;

// Equal temperament around note 69 at 440 Hz; twelve steps double the frequency, so note 45 gives
// 440 * 2^-2 = 110 Hz.
double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Fixed-seed white noise in -1..1, the same on every machine.
class Noise {
public:
    double next()
    {
        word_ ^= word_ << 13;
        word_ ^= word_ >> 17;
        word_ ^= word_ << 5;
        return static_cast<double>(word_) / 2147483648.0 - 1.0;
    }

private:
    // Must not be zero: shifts and xors of 0 stay 0, and next() would return -1 forever.
    std::uint32_t word_ = 0x2545F491u;
};

std::vector<double> render(const std::function<double(double)>& voice)
{
    const auto frames = static_cast<std::size_t>(kDemoSeconds * kDemoSampleRate);
    std::vector<double> out(frames);
    // One call per frame in rising order, which the noise voices rely on because they keep state
    // between calls.
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = voice(static_cast<double>(i) / kDemoSampleRate);
    return out;
}

std::vector<double> kick()
{
    return render([](double t) {
        const double u = std::fmod(t, kBeat);
        // Pitch falls from 110 Hz to 45 Hz; the phase is the integral of it.
        const double phase = 2 * kPi * (45.0 * u + 65.0 * 0.03 * (1.0 - std::exp(-u / 0.03)));
        return 0.55 * std::exp(-u / 0.18) * std::sin(phase);
    });
}

std::vector<double> snare()
{
    Noise noise;
    return render([noise](double t) mutable {
        // Drawn even in the silent half, so the noise advances one word per frame whatever the
        // beat.
        const double n = noise.next();
        const double u = std::fmod(t, 2 * kBeat) - kBeat;  // beats two and four
        if (u < 0.0)
            return 0.0;
        return 0.3 * std::exp(-u / 0.07) * n + 0.2 * std::exp(-u / 0.04) * std::sin(2 * kPi * 185.0 * u);
    });
}

std::vector<double> hihat()
{
    Noise noise;
    double previous = 0.0;
    return render([noise, previous](double t) mutable {
        const double n = noise.next();
        const double bright = n - previous;  // first difference: a gentle high-pass
        previous = n;
        const double u = std::fmod(t, kBeat / 2);
        return 0.16 * std::exp(-u / 0.025) * bright;
    });
}

std::vector<double> bass()
{
    static const int line[16] = {45, 45, 57, 45, 41, 41, 53, 41, 48, 48, 60, 48, 43, 43, 55, 47};
    return render([](double t) {
        // At t = 1.2 the beat is 2 (note 57) and u is 0.2; the sines run on u, so each note starts
        // at phase zero.
        const int beat = static_cast<int>(t / kBeat) % 16;
        const double u = std::fmod(t, kBeat);
        const double f = noteHz(line[beat]);
        double v = 0.0;
        for (int k = 1; k <= 6; ++k)
            v += std::sin(2 * kPi * f * k * u) / k;
        const double attack = std::fmin(u / 0.005, 1.0);
        return 0.22 * attack * std::exp(-u / 0.35) * v;
    });
}

std::vector<double> pad()
{
    static const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};
    return render([](double t) {
        const int bar = static_cast<int>(t / (4 * kBeat)) % 4;
        const double u = std::fmod(t, 4 * kBeat);
        double v = 0.0;
        for (int note : chords[bar]) {
            const double f = noteHz(note);
            // Two sines 0.3 percent either side of the note beat slowly against each other, about
            // 1.3 times a second at 220 Hz.
            v += std::sin(2 * kPi * f * 0.997 * t) + std::sin(2 * kPi * f * 1.003 * t);
        }
        // Falls to zero at both ends of the bar, since the phases run on t and would jump audibly
        // when the chord changes.
        const double swell = std::fmin(u / 0.4, 1.0) * std::fmin((4 * kBeat - u) / 0.1, 1.0);
        return 0.045 * swell * v;
    });
}

std::vector<double> lead()
{
    static const int melody[32] = {69, 72, 74, 76, 74, 72, 69, 67, 65, 69, 72, 74, 72, 69, 65, 64,
                                   67, 72, 76, 79, 76, 74, 72, 71, 67, 71, 74, 79, 78, 74, 71, 67};
    return render([](double t) {
        const int step = static_cast<int>(t / (kBeat / 2)) % 32;
        const double u = std::fmod(t, kBeat / 2);
        const double vibrato = 1.0 + 0.004 * std::sin(2 * kPi * 5.5 * t);
        const double phase = 2 * kPi * noteHz(melody[step]) * vibrato * t;
        const double envelope = std::fmin(u / 0.01, 1.0) * std::exp(-u / 0.3);
        return 0.16 * envelope * (std::sin(phase) + std::sin(3 * phase) / 9.0);
    });
}

}  // namespace

std::vector<DemoPart> makeDemoMultitrack()
{
    std::vector<DemoPart> parts;
    const auto add = [&](const char* name, std::vector<double> samples, float pan, float fader) {
        for (double& v : samples)
            v *= kPartLevel;
        parts.push_back({std::make_unique<MemoryStem>(name, kDemoSampleRate, std::move(samples)), pan, fader});
    };
    add("demo:kick", kick(), 0.5f, 0.9f);
    add("demo:bass", bass(), 0.5f, 0.85f);
    add("demo:snare", snare(), 0.45f, 0.8f);
    add("demo:hihat", hihat(), 0.75f, 0.6f);
    add("demo:pad", pad(), 0.25f, 0.7f);
    add("demo:lead", lead(), 0.65f, 0.75f);
    return parts;
}

}  // namespace velmora_cli
