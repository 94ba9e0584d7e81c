// Writes the built-in noise sample: 16,384 samples of Gaussian noise from a fixed seed, mean 0,
// RMS 9,577 (about 0.29 of full scale), clipped to -32,767 .. 32,764, as a 36,864-byte RIFF/WAVE
// file: "fmt " (PCM, mono, 44,100 Hz, 16 bits), a "PAD " chunk so that the samples start at
// byte 4,096, then "data".
//
//     polyra-noise OUTPUT.wav

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
constexpr int numSamples = 16384;
constexpr double targetRms = 9577.0;
constexpr int lowestSample = -32767;
constexpr int highestSample = 32764;
constexpr std::uint64_t seed = 0x506f6c7972614e5aull;

// splitmix64: a small generator whose sequence depends on nothing but the seed.
struct Generator
{
    std::uint64_t state;

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // Uniform in (0, 1].
    double uniform() { return (static_cast<double> (next() >> 11) + 1.0) / 9007199254740992.0; }
};

void put32 (std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<unsigned char> (v >> (8 * i)));
}

void put16 (std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back (static_cast<unsigned char> (v));
    out.push_back (static_cast<unsigned char> (v >> 8));
}

void putTag (std::vector<unsigned char>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back (static_cast<unsigned char> (tag[i]));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: polyra-noise OUTPUT.wav\n");
        return 2;
    }

    // Box-Muller pairs, then the exact mean and RMS, then rounding and the clip.
    Generator rng { seed };
    std::vector<double> noise (numSamples);
    for (int i = 0; i < numSamples; i += 2)
    {
        const double r = std::sqrt (-2.0 * std::log (rng.uniform()));
        const double a = 6.283185307179586 * rng.uniform();
        noise[(size_t) i] = r * std::cos (a);
        noise[(size_t) i + 1] = r * std::sin (a);
    }
    double mean = 0.0;
    for (double v : noise)
        mean += v;
    mean /= numSamples;
    double power = 0.0;
    for (double& v : noise)
    {
        v -= mean;
        power += v * v;
    }
    const double gain = targetRms / std::sqrt (power / numSamples);

    std::vector<unsigned char> wav;
    wav.reserve (36864);
    putTag (wav, "RIFF");
    put32 (wav, 36864 - 8);
    putTag (wav, "WAVE");
    putTag (wav, "fmt ");
    put32 (wav, 16);
    put16 (wav, 1);      // PCM
    put16 (wav, 1);      // mono
    put32 (wav, 44100);
    put32 (wav, 88200);  // bytes per second
    put16 (wav, 2);      // block alignment
    put16 (wav, 16);     // bits per sample
    putTag (wav, "PAD ");
    put32 (wav, 4044);
    wav.resize (4088, 0);
    putTag (wav, "data");
    put32 (wav, 2 * numSamples);
    for (double v : noise)
    {
        long s = std::lround (v * gain);
        if (s < lowestSample)
            s = lowestSample;
        if (s > highestSample)
            s = highestSample;
        put16 (wav, static_cast<std::uint16_t> (static_cast<std::int16_t> (s)));
    }

    std::FILE* f = std::fopen (argv[1], "wb");
    if (f == nullptr)
    {
        std::fprintf (stderr, "polyra-noise: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite (wav.data(), 1, wav.size(), f) == wav.size();
    if (std::fclose (f) != 0 || ! written)
    {
        std::fprintf (stderr, "polyra-noise: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
