#pragma once

#include "core/AudioNode.h"

namespace vn
{
// What the note queue and the synth processor see of a voice. The processor creates its voices
// once at start-up; they are started, released, stolen and retired only through these calls.
class ToneBase : public AudioNode
{
public:
    explicit ToneBase (AudioNode* parentNode);
    ~ToneBase() override;

    // note and velocity are MIDI values (0..127). retrigger true starts the voice afresh; false hands a
    // further key to a voice that already sounds (mono modes). previousNote is the note to glide from,
    // or -1; it only matters when retrigger is true.
    virtual void noteOn (int newNote, int velocity, bool retrigger, int previousNote);

    // One key of the voice was released. note is a key still held to which the pitch returns (mono
    // modes), or -1; velocity is that key's velocity.
    virtual void noteOff (int heldNote, int velocity);

    // Releases the voice whatever keys it holds.
    virtual void allNotesOff();

    // Makes a releasing voice fall silent quickly (it is being taken over).
    virtual void fadeOut();

    // The note of the last noteOn, whatever happened since.
    virtual int getNote();

    // True while the volume envelope is idle.
    virtual bool isFinished() = 0;

    // Renders numSamples samples (at most 512) into the voice's output block.
    virtual void renderBlock (int numSamples) = 0;

protected:
    int note = -1;
};
} // namespace vn
