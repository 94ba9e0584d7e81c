#pragma once

#include "core/AudioProcessorBase.h"
#include "core/VoiceAllocator.h"

namespace vn
{
class ToneBase;

/*  Turns MIDI notes into voice activity with sample accuracy. processMidi queues the note events
    of a host block with their sample positions; renderSubBlock splits every sub-block at the
    queued events, renders the segments in between and applies each event at its sample. The
    voices (created by the synth processor and handed over with addFreeVoice) move between the
    free, held, releasing and fading pools of the allocator under the polyphony limit, in "Poly",
    "Mono" or "Legato".

    Per segment: updateModulation, then renderVoice for every held (in key order), releasing and
    fading voice, then renderMaster; the synth processor fills these hooks.

    Threads: everything runs on the audio thread inside processBlock, except setPolyphony,
    setVoicePoolSize and setPlayMode, which the parameter and event paths call from any thread;
    a play-mode change takes effect at the next block's MIDI handling.
*/
class AudioProcessorNotesBase : public AudioProcessorBase
{
public:
    AudioProcessorNotesBase();
    ~AudioProcessorNotesBase() override;

    // Base MIDI learn, then the note queueing.
    void processMidi (juce::MidiBuffer& midi) override;
    // The splitter.
    void renderSubBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples) override;

    // Per-segment hooks.
    virtual void updateModulation (int numSamples);
    virtual void renderVoice (ToneBase& voice, juce::AudioBuffer<float>& buffer, int startSample, int numSamples) = 0;
    virtual void renderMaster (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples);

    // Start-up: each voice once. The voices stay owned by the caller.
    void addFreeVoice (ToneBase* voice) { allocator.addFreeVoice (voice); }

    // Renders one segment: the modulation, every sounding voice, the master stage.
    void renderSegment (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int startSample, int numSamples);

    void setPolyphony (int voices) { allocator.setPolyphony (voices); }
    int getPolyphony() const { return allocator.getPolyphony(); }
    void setVoicePoolSize (int voices) { allocator.setVoicePoolSize (voices); }
    int getVoicePoolSize() const { return allocator.getVoicePoolSize(); }
    // 0 "Poly", 1 "Mono", 2 "Legato".
    void setPlayMode (int mode) { allocator.setPlayMode (mode); }

    const VoiceAllocator& getVoiceAllocator() const noexcept { return allocator; }

protected:
    // Cleared at the start of every segment; set by the first voice that writes into the output.
    bool segmentHasOutput = false;

private:
    // The allocator's view of this processor, for the segment being rendered.
    class Segments : public VoiceAllocator::Client
    {
    public:
        explicit Segments (AudioProcessorNotesBase& p) : processor (p) {}
        void renderSegment (int startSample, int numSamples) override;
        void renderVoice (ToneBase& voice, int startSample, int numSamples) override;
        void advancePosition (int numSamples) override;
        void postStatusText (const juce::String& text) override;

        AudioProcessorNotesBase& processor;
        juce::AudioBuffer<float>* buffer = nullptr;
        juce::MidiBuffer* midi = nullptr;
    };

    Segments segments { *this };
    VoiceAllocator allocator { segments };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorNotesBase)
};
} // namespace vn
