#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace vn
{
class ToneBase;

// A double-ended queue on one ring of slots. Its capacity is set up front; a push onto a full ring
// grows it only when the ring was made growable, otherwise the push is refused.
template <typename T>
class RingDeque
{
public:
    explicit RingDeque (bool growable = false) : canGrow (growable) {}

    void reserve (std::size_t capacity)
    {
        if (capacity > slots.size())
            resize (capacity);
    }

    std::size_t capacity() const { return slots.size(); }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool full() const { return count == slots.size(); }

    T& operator[] (std::size_t i) { return slots[(head + i) % slots.size()]; }
    const T& operator[] (std::size_t i) const { return slots[(head + i) % slots.size()]; }
    T& front() { return (*this)[0]; }
    T& back() { return (*this)[count - 1]; }

    bool pushBack (const T& value)
    {
        if (full() && ! makeRoom())
            return false;
        slots[(head + count) % slots.size()] = value;
        ++count;
        return true;
    }

    T popFront()
    {
        T value = slots[head];
        head = (head + 1) % slots.size();
        --count;
        return value;
    }

    T popBack()
    {
        --count;
        return slots[(head + count) % slots.size()];
    }

    // Removes element i and closes the gap, keeping the order of the others.
    void eraseAt (std::size_t i)
    {
        for (std::size_t k = i; k + 1 < count; ++k)
            (*this)[k] = (*this)[k + 1];
        --count;
    }

    void clear()
    {
        head = 0;
        count = 0;
    }

private:
    bool makeRoom()
    {
        if (! canGrow)
            return false;
        resize (slots.empty() ? 16 : slots.size() * 2);
        return true;
    }

    void resize (std::size_t capacity)
    {
        std::vector<T> grown (capacity);
        for (std::size_t i = 0; i < count; ++i)
            grown[i] = (*this)[i];
        slots.swap (grown);
        head = 0;
    }

    std::vector<T> slots;
    std::size_t head = 0;
    std::size_t count = 0;
    bool canGrow;
};

// One note event waiting for its sample: position is the offset from the start of the current
// sub-block and may lie beyond it.
struct NoteEvent
{
    enum Type
    {
        noteOnType = 0,
        noteOffType = 1,
        allNotesOffType = 2
    };

    int position = 0;
    int note = 0;     // 0..127
    int velocity = 0; // 1..127 for a note-on, 0 otherwise
    int type = noteOnType;
};

// A key held in the mono modes.
struct HeldKey
{
    int note = 0;
    int velocity = 0;
    int type = 0;
};

// The note queue and the voice pools of the processor: queues MIDI notes with their sample positions,
// splits each sub-block at the queued events, and starts, releases, steals and frees voices under the
// polyphony limit. Every voice given to addFreeVoice is in exactly one of the free, held, releasing and
// fading pools at any time. Everything except setPolyphony, setVoicePoolSize and setPlayMode runs on the
// audio thread; after the voices are added, nothing here allocates except a note queue that outgrows
// its reserve.
class VoiceAllocator
{
public:
    // What the allocator needs of its processor.
    class Client
    {
    public:
        virtual ~Client() = default;
        // Renders one segment; the processor calls renderVoices from inside it.
        virtual void renderSegment (int startSample, int numSamples) = 0;
        virtual void renderVoice (ToneBase& voice, int startSample, int numSamples) = 0;
        // Moves the song position of the DSP context (negative counts move it back).
        virtual void advancePosition (int numSamples) = 0;
        virtual void postStatusText (const juce::String& text) = 0;
    };

    enum PlayMode
    {
        poly = 0,
        mono = 1,
        legato = 2
    };

    struct HeldVoice
    {
        int note;
        ToneBase* voice;
    };

    static constexpr int noteQueueReserve = 1024;
    static constexpr int noteStackCapacity = 512;

    explicit VoiceAllocator (Client& client);

    // Start-up: the processor hands over each voice once.
    void addFreeVoice (ToneBase* voice);

    // Any thread; read by the audio thread at the next note start.
    void setPolyphony (int voices) { polyphony.store (voices, std::memory_order_relaxed); }
    int getPolyphony() const { return polyphony.load (std::memory_order_relaxed); }
    void setVoicePoolSize (int voices) { voicePoolSize.store (voices, std::memory_order_relaxed); }
    int getVoicePoolSize() const { return voicePoolSize.load (std::memory_order_relaxed); }

    // Any thread: the new mode takes effect at the next queueMidi, which first releases every held voice.
    void setPlayMode (int mode);
    int getPlayMode() const { return activePlayMode; }

    // Queues the note events of one host block (positions are sample offsets in that block).
    void queueMidi (const juce::MidiBuffer& midi);
    void queueEvent (const NoteEvent& event);

    // Renders samples startSample .. startSample + numSamples - 1 (numSamples at most 512) in segments
    // between the queued events and applies each event at its sample; events beyond the sub-block are
    // kept for the next one.
    void renderSubBlock (int startSample, int numSamples);

    // Renders every held, releasing and fading voice through the client and frees the finished ones.
    void renderVoices (int startSample, int numSamples);

    void startNote (const NoteEvent& event);
    void stopNote (int note);
    void stopAllNotes();

    // Read access for the processor and for tests.
    const std::vector<HeldVoice>& getHeldVoices() const { return heldVoices; }
    const RingDeque<ToneBase*>& getFreeVoices() const { return freeVoices; }
    const RingDeque<ToneBase*>& getReleasingVoices() const { return releasingVoices; }
    const RingDeque<ToneBase*>& getFadingVoices() const { return fadingVoices; }
    const RingDeque<NoteEvent>& getNoteQueue() const { return noteQueue; }
    const RingDeque<HeldKey>& getNoteStack() const { return noteStack; }
    int getLastNote() const { return lastNote; }
    int getVoiceCount() const { return voiceCount; }

    static const juce::String& polyphonyReachedText();
    static const juce::String& fadedOutText();
    static const juce::String& cutOffText();

private:
    ToneBase* takeVoice (int held);
    ToneBase* takeFreeVoice (bool& cut);
    ToneBase* cutOldestVoice();
    void insertHeld (int note, ToneBase* voice);
    void applyEvent (const NoteEvent& event);
    void renderPool (RingDeque<ToneBase*>& pool, int startSample, int numSamples);

    Client& client;
    std::atomic<int> polyphony { 12 };
    std::atomic<int> voicePoolSize { 64 };
    RingDeque<NoteEvent> noteQueue { true };
    std::vector<HeldVoice> heldVoices; // ordered by note, then by insertion
    RingDeque<ToneBase*> freeVoices;
    RingDeque<ToneBase*> releasingVoices;
    RingDeque<ToneBase*> fadingVoices;
    std::atomic<int> playMode { poly };
    std::atomic<bool> playModeChanged { false };
    int activePlayMode = poly;
    int lastNote = -1;
    RingDeque<HeldKey> noteStack;
    int voiceCount = 0;
};
} // namespace vn
