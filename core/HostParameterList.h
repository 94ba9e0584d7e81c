#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vn
{
// The fixed, ordered list of the plug-in's host parameters. Hosts, state chunks and preset files
// address parameters by index, so every entry keeps its index, name, step count and kind forever.
// Indices 0-452 are the processor's own parameters; 453-2732 the points of the 19 drawn waves.
class HostParameterList
{
public:
    enum Kind : int
    {
        standard = 0,
        waveShape = 1,
        modulationAmount = 2,
        reserved = 3
    };

    struct Entry
    {
        int index = -1;
        std::string name;
        int steps = 0; // 0 continuous, else the number of discrete steps
        int kind = standard;
    };

    static constexpr int numParameters = 2733;
    static constexpr int firstWaveParameter = 453;
    static constexpr int firstEnvelopeWaveParameter = 1653;
    static constexpr const char* reservedName = "X (Reserved)";

    // Every entry in host order.
    static const std::vector<Entry>& entries();

    // The entry at index, or nullptr outside 0..numParameters - 1.
    static const Entry* find (int index) noexcept;

    // The index of the parameter with this exact name, or -1. Placeholders share one name and
    // are not found by it.
    static int indexOf (std::string_view name) noexcept;

    // For one of the 19 modulation amounts (kind 2): the three oscillator parameters its value
    // is passed on to, in order. {-1, -1, -1} for any other index.
    static std::array<int, 3> modulationAmountTargets (int index) noexcept;
};
} // namespace vn
