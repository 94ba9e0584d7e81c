#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

namespace vn::host
{
// One MIDI message for the next processed block, at a sample offset inside it.
struct MidiMessageAt
{
    int sampleOffset = 0;
    unsigned char bytes[3] {};
};

// Loads a VST 2.4 library, opens its effect and drives it as a host would.
class VstHost
{
public:
    // The effect opened from the library at path, or null with the reason in error.
    static std::unique_ptr<VstHost> load (const std::string& path, std::string& error);
    ~VstHost();

    VstHost (const VstHost&) = delete;
    VstHost& operator= (const VstHost&) = delete;

    Vst2::AEffect& effect() noexcept { return *aeffect; }
    std::intptr_t dispatch (int opcode, int index = 0, std::intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

    std::string effectName();
    std::string vendorString();
    std::string parameterName (int index);
    int numParameters() const noexcept;
    bool isSynth() const noexcept;
    bool usesChunks() const noexcept;

    // Sample rate, block size and resume, in the order hosts use.
    void start (double sampleRate, int blockSize);
    void stop();

    void setTempo (double bpm) noexcept { tempo = bpm; }
    void setPlaying (bool isPlaying) noexcept { playing = isPlaying; }

    // Sends the events (offsets inside the next block), then renders numSamples into left and right.
    // Allocates nothing itself for up to reservedEvents events, so that counting the allocations
    // around it counts the plug-in's own.
    static constexpr std::size_t reservedEvents = 1024;
    void process (const std::vector<MidiMessageAt>& events, float* left, float* right, int numSamples);

    // The host side of automation: a normalised value through the effect's setParameter.
    void setParameter (int index, float value);
    float getParameter (int index);

    // Records every audioMasterAutomate (index, value) the effect sends while on. Off by default,
    // so that rendering allocates nothing on the host's side.
    void recordAutomation (bool on) noexcept { recordingAutomation = on; }
    std::vector<std::pair<int, float>> takeAutomation();

    std::vector<std::uint8_t> getChunk (bool programOnly);
    void setChunk (const std::vector<std::uint8_t>& data, bool programOnly);

    double sampleRate() const noexcept { return rate; }
    double samplePosition() const noexcept { return position; }

private:
    VstHost() = default;
    static std::intptr_t hostCallback (Vst2::AEffect*, int opcode, int index, std::intptr_t value, void* ptr, float opt);
    std::intptr_t handleHostCall (int opcode, int index, std::intptr_t value, void* ptr, float opt);

    void* library = nullptr;
    Vst2::AEffect* aeffect = nullptr;
    double rate = 44100.0;
    int maxBlock = 512;
    double tempo = 120.0;
    bool playing = true;
    double position = 0.0;
    bool running = false;
    bool recordingAutomation = false;
    std::vector<std::pair<int, float>> automation;
    Vst2::VstTimeInfo timeInfo {};
    std::vector<Vst2::VstMidiEvent> midiEvents;
    std::vector<unsigned char> eventList;
};
} // namespace vn::host
