#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
    // The process level the effect is told: real time (a live host) or offline (the default).
    void setRealtime (bool isRealtime) noexcept { realtime = isRealtime; }
    void setPlaying (bool isPlaying) noexcept { playing = isPlaying; }

    // Sends the events (offsets inside the next block), then renders numSamples into left and right.
    // Allocates nothing itself for up to reservedEvents events, so that counting the allocations
    // around it counts the plug-in's own.
    static constexpr std::size_t reservedEvents = 1024;
    void process (const std::vector<MidiMessageAt>& events, float* left, float* right, int numSamples);

    // The host side of automation: a normalised value through the effect's setParameter.
    void setParameter (int index, float value);
    float getParameter (int index);

    // Records every audioMasterAutomate (index, value) the effect sends while on, and with them
    // the audioMasterBeginEdit and EndEdit calls. Off by default, so that rendering allocates
    // nothing on the host's side. The effect may call from any of its threads.
    void recordAutomation (bool on) noexcept { recordingAutomation = on; }
    std::vector<std::pair<int, float>> takeAutomation();

    // One recorded edit call: "begin", "automate" or "end", the parameter, the value (automate).
    struct EditCall
    {
        std::string kind;
        int index = -1;
        float value = 0.0f;
        bool operator== (const EditCall& other) const
        {
            return kind == other.kind && index == other.index && value == other.value;
        }
    };
    std::vector<EditCall> takeEditCalls();

    //==============================================================================
    // The editor, as a Linux host shows it: a top-level X window of the editor's size on the
    // host's own display connection, the effect's window inside it; idle calls between.
    bool hasEditor() const noexcept;
    // effEditGetRect: the editor's size, false when the effect gives none.
    bool editorSize (int& width, int& height);
    // Opens the X display (DISPLAY) and a window of the editor's size, then effEditOpen into it.
    // False (with the reason) when there is no display or the effect refuses.
    bool openEditor (std::string& error);
    // effEditIdle, then the host's own X events are drained.
    void idleEditor();
    // effEditClose, then the host window goes (the display stays open for the next editor).
    void closeEditor();
    bool isEditorOpen() const noexcept { return hostWindow != 0; }
    // The host's X display (a Display*) and its window holding the editor (0 when closed).
    void* editorDisplay() const noexcept { return display; }
    unsigned long editorHostWindow() const noexcept { return hostWindow; }
    // The effect's window inside the host window (the first child), 0 when there is none.
    unsigned long editorChildWindow() const;
    // Left clicks (clicks of them in a row, 2 for a double click) at a place of the effect's
    // window, sent as X button events; nothing when the editor is closed.
    void clickEditor (int x, int y, int clicks = 1);
    // The host window's pixels, 0xAARRGGBB row by row (empty when closed).
    std::vector<std::uint32_t> captureEditor (int& width, int& height) const;

    std::vector<std::uint8_t> getChunk (bool programOnly);
    void setChunk (const std::vector<std::uint8_t>& data, bool programOnly);

    double sampleRate() const noexcept { return rate; }
    double samplePosition() const noexcept { return position; }

private:
    VstHost() = default;
    static std::intptr_t hostCallback (Vst2::AEffect*, int opcode, int index, std::intptr_t value, void* ptr, float opt);
    std::intptr_t handleHostCall (int opcode, int index, std::intptr_t value, void* ptr, float opt);
    bool resizeHostWindow (int width, int height);

    void* library = nullptr;
    Vst2::AEffect* aeffect = nullptr;
    double rate = 44100.0;
    int maxBlock = 512;
    double tempo = 120.0;
    bool playing = true;
    double position = 0.0;
    bool running = false;
    std::atomic<bool> realtime { false };
    std::atomic<bool> recordingAutomation { false };
    std::mutex recordingLock;
    std::vector<std::pair<int, float>> automation;
    std::vector<EditCall> editCalls;
    void* display = nullptr;
    unsigned long hostWindow = 0;
    Vst2::VstTimeInfo timeInfo {};
    std::vector<Vst2::VstMidiEvent> midiEvents;
    std::vector<unsigned char> eventList;
};
} // namespace vn::host
