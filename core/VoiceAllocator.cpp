#include "core/VoiceAllocator.h"

#include "core/ToneBase.h"

#include <algorithm>

namespace vn
{
VoiceAllocator::VoiceAllocator (Client& c) : client (c)
{
    noteQueue.reserve (noteQueueReserve);
    noteStack.reserve (noteStackCapacity);
}

const juce::String& VoiceAllocator::polyphonyReachedText()
{
    static const juce::String text ("Unable to play note. Maximum polyphony has been reached.");
    return text;
}

const juce::String& VoiceAllocator::fadedOutText()
{
    static const juce::String text ("Releasing note faded out. Maximum polyphony has been reached.");
    return text;
}

const juce::String& VoiceAllocator::cutOffText()
{
    static const juce::String text ("Releasing note cut off. Maximum polyphony has been reached.");
    return text;
}

void VoiceAllocator::addFreeVoice (ToneBase* voice)
{
    if (voice == nullptr)
        return;
    ++voiceCount;
    // Every pool can hold every voice, so moving voices never allocates.
    const auto capacity = static_cast<std::size_t> (voiceCount);
    heldVoices.reserve (capacity);
    freeVoices.reserve (capacity);
    releasingVoices.reserve (capacity);
    fadingVoices.reserve (capacity);
    freeVoices.pushBack (voice);
}

void VoiceAllocator::setPlayMode (int mode)
{
    playMode.store (mode == mono || mode == legato ? mode : poly, std::memory_order_relaxed);
    playModeChanged.store (true, std::memory_order_release);
}

void VoiceAllocator::queueEvent (const NoteEvent& event)
{
    NoteEvent e = event;
    e.position = std::max (0, e.position);
    noteQueue.pushBack (e);
}

void VoiceAllocator::queueMidi (const juce::MidiBuffer& midi)
{
    if (playModeChanged.exchange (false, std::memory_order_acquire))
    {
        activePlayMode = playMode.load (std::memory_order_relaxed);
        queueEvent ({ 0, 0, 0, NoteEvent::allNotesOffType });
    }

    for (const auto metadata : midi)
    {
        if (metadata.numBytes < 3)
            continue;
        const auto* data = metadata.data;
        const int status = data[0] & 0xf0;
        // Data bytes are 7-bit; a malformed event must not carry a note beyond 127.
        const int data1 = data[1] & 0x7f;
        const int data2 = data[2] & 0x7f;
        const int position = metadata.samplePosition;

        if (status == 0x80 || (status == 0x90 && data2 == 0))
            queueEvent ({ position, data1, 0, NoteEvent::noteOffType });
        else if (status == 0x90)
            queueEvent ({ position, data1, data2, NoteEvent::noteOnType });
        else if (status == 0xb0 && data1 == 123)
            queueEvent ({ position, 0, 0, NoteEvent::allNotesOffType });
    }
}

void VoiceAllocator::applyEvent (const NoteEvent& event)
{
    switch (event.type)
    {
        case NoteEvent::noteOnType: startNote (event); break;
        case NoteEvent::noteOffType: stopNote (event.note); break;
        case NoteEvent::allNotesOffType: stopAllNotes(); break;
        default: break;
    }
}

void VoiceAllocator::renderSubBlock (int startSample, int numSamples)
{
    int reached = 0;
    while (! noteQueue.empty() && noteQueue.front().position < numSamples)
    {
        // An event queued behind a later one (carried over from an earlier block) is late: it takes
        // effect at once rather than making a segment of negative length.
        const int position = std::max (noteQueue.front().position, reached);
        client.renderSegment (startSample + reached, position - reached);

        while (! noteQueue.empty() && noteQueue.front().position <= position)
            applyEvent (noteQueue.popFront());

        client.advancePosition (position - reached);
        reached = position;
    }

    client.renderSegment (startSample + reached, numSamples - reached);

    // The block driver advances by the whole sub-block, so each segment saw its own first sample.
    if (reached > 0)
        client.advancePosition (-reached);

    for (std::size_t i = 0; i < noteQueue.size(); ++i)
        noteQueue[i].position = std::max (0, noteQueue[i].position - numSamples);
}

void VoiceAllocator::renderPool (RingDeque<ToneBase*>& pool, int startSample, int numSamples)
{
    std::size_t i = 0;
    while (i < pool.size())
    {
        ToneBase* voice = pool[i];
        client.renderVoice (*voice, startSample, numSamples);
        if (voice->isFinished())
        {
            pool.eraseAt (i);
            freeVoices.pushBack (voice);
        }
        else
        {
            ++i;
        }
    }
}

void VoiceAllocator::renderVoices (int startSample, int numSamples)
{
    std::size_t i = 0;
    while (i < heldVoices.size())
    {
        ToneBase* voice = heldVoices[i].voice;
        client.renderVoice (*voice, startSample, numSamples);
        if (voice->isFinished())
        {
            heldVoices.erase (heldVoices.begin() + static_cast<std::ptrdiff_t> (i));
            freeVoices.pushBack (voice);
        }
        else
        {
            ++i;
        }
    }
    renderPool (releasingVoices, startSample, numSamples);
    renderPool (fadingVoices, startSample, numSamples);
}

ToneBase* VoiceAllocator::cutOldestVoice()
{
    if (! fadingVoices.empty())
        return fadingVoices.popFront();
    if (! releasingVoices.empty())
        return releasingVoices.popFront();
    return nullptr;
}

ToneBase* VoiceAllocator::takeFreeVoice (bool& cut)
{
    if (! freeVoices.empty())
        return freeVoices.popBack();
    // Every voice is busy (the pool limit allows all voices, or the polyphony was lowered while many
    // voices still sounded): reuse the oldest fading voice, or else the oldest releasing one.
    cut = true;
    return cutOldestVoice();
}

// Takes the voice for a new note, stealing a releasing voice when held and releasing voices reach the
// polyphony. held is the number of held voices that count against the limit (0 in the mono modes).
ToneBase* VoiceAllocator::takeVoice (int held)
{
    const int limit = getPolyphony();
    const int releasing = static_cast<int> (releasingVoices.size());
    const int fading = static_cast<int> (fadingVoices.size());
    bool cut = false;
    ToneBase* voice = nullptr;

    if (held + releasing < limit)
    {
        voice = takeFreeVoice (cut);
        if (cut && voice != nullptr)
            client.postStatusText (cutOffText());
        return voice;
    }

    // Over the limit (a voice was cut from the fading pool, or the polyphony was lowered): the oldest
    // releasing voice stops at once.
    if (held + releasing > limit && ! releasingVoices.empty())
        freeVoices.pushBack (releasingVoices.popFront());

    if (fading + releasing + held < getVoicePoolSize() && ! releasingVoices.empty())
    {
        ToneBase* stolen = releasingVoices.popFront();
        fadingVoices.pushBack (stolen);
        stolen->fadeOut();
        voice = takeFreeVoice (cut);
    }
    else
    {
        voice = cutOldestVoice();
        cut = true;
        if (voice == nullptr)
            voice = takeFreeVoice (cut);
    }

    if (voice != nullptr)
        client.postStatusText (cut ? cutOffText() : fadedOutText());
    return voice;
}

void VoiceAllocator::insertHeld (int note, ToneBase* voice)
{
    const auto at = std::upper_bound (heldVoices.begin(), heldVoices.end(), note,
                                      [] (int n, const HeldVoice& h) { return n < h.note; });
    heldVoices.insert (at, HeldVoice { note, voice });
}

void VoiceAllocator::startNote (const NoteEvent& event)
{
    const int mode = activePlayMode;
    ToneBase* voice = nullptr;

    if (mode == poly)
    {
        const int held = static_cast<int> (heldVoices.size());
        if (held < getPolyphony())
            voice = takeVoice (held);
        if (voice == nullptr)
        {
            client.postStatusText (polyphonyReachedText());
            return;
        }
    }
    else
    {
        if (heldVoices.size() == 1)
        {
            heldVoices.front().voice->noteOn (event.note, event.velocity, false, -1);
            lastNote = event.note;
            // The stack holds every key down; a full stack forgets its oldest key.
            if (noteStack.full())
                noteStack.popFront();
            noteStack.pushBack ({ event.note, event.velocity, event.type });
            return;
        }

        noteStack.clear();
        noteStack.pushBack ({ event.note, event.velocity, event.type });
        voice = takeVoice (0);
        if (voice == nullptr)
            return;
    }

    insertHeld (event.note, voice);
    voice->noteOn (event.note, event.velocity, true, mode == legato ? -1 : lastNote);
    lastNote = event.note;
}

void VoiceAllocator::stopNote (int note)
{
    if (activePlayMode != poly)
    {
        std::size_t found = 0;
        while (found < noteStack.size() && noteStack[found].note != note)
            ++found;
        // A key that is not held (pressed before the mode changed, or a stray note-off) must not
        // release the sounding voice.
        if (found == noteStack.size())
            return;
        noteStack.eraseAt (found);

        if (! noteStack.empty())
        {
            const HeldKey& top = noteStack.back();
            int fallbackNote = top.note;
            int fallbackVelocity = activePlayMode == legato ? 0 : top.velocity;
            if (fallbackNote == lastNote)
            {
                fallbackNote = -1;
                fallbackVelocity = 0;
            }
            for (const auto& h : heldVoices)
                h.voice->noteOff (fallbackNote, fallbackVelocity);
            return;
        }

        while (! heldVoices.empty())
        {
            ToneBase* voice = heldVoices.front().voice;
            heldVoices.erase (heldVoices.begin());
            releasingVoices.pushBack (voice);
            voice->noteOff (-1, 0);
        }
        return;
    }

    for (;;)
    {
        const auto at = std::lower_bound (heldVoices.begin(), heldVoices.end(), note,
                                          [] (const HeldVoice& h, int n) { return h.note < n; });
        if (at == heldVoices.end() || at->note != note)
            break;
        ToneBase* voice = at->voice;
        heldVoices.erase (at);
        releasingVoices.pushBack (voice);
        voice->noteOff (-1, 0);
    }
}

void VoiceAllocator::stopAllNotes()
{
    while (! heldVoices.empty())
    {
        ToneBase* voice = heldVoices.front().voice;
        heldVoices.erase (heldVoices.begin());
        releasingVoices.pushBack (voice);
        voice->allNotesOff();
    }
}
} // namespace vn
