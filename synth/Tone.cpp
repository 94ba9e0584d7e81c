#include "synth/Tone.h"

namespace vn
{
Tone::Tone (AudioNode* parentNode, Port<2, 512, 0>* output) : ToneBase (parentNode), outputPort (output)
{
    for (auto& osc : pendingOscWaves)
        for (auto& cell : osc)
            cell.store (nullptr, std::memory_order_relaxed);
    for (auto& lfo : pendingLfoWaves)
        lfo.store (nullptr, std::memory_order_relaxed);
}

Tone::~Tone() = default;

void Tone::noteOn (int newNote, int velocity, bool retrigger, int previousNote)
{
    ToneBase::noteOn (newNote, velocity, retrigger, previousNote);
    heldKeys = retrigger ? 1 : heldKeys + 1;
}

void Tone::noteOff (int, int)
{
    heldKeys = heldKeys > 0 ? heldKeys - 1 : 0;
}

void Tone::allNotesOff()
{
    heldKeys = 0;
    noteOff (-1, 0);
}

void Tone::fadeOut() {}

bool Tone::isFinished()
{
    return true;
}

void Tone::renderBlock (int)
{
    outputPort->setConstant (0.0f);
}

void Tone::setOscWave (int oscillator, int cell, WaveSlotPorts& slot) noexcept
{
    if (oscillator >= 0 && oscillator < numOscillators && (cell == 0 || cell == 1))
        pendingOscWaves[oscillator][cell].store (&slot, std::memory_order_release);
}

void Tone::setLfoWave (int lfo, WaveSlotPorts& slot) noexcept
{
    if (lfo >= 0 && lfo < numLfos)
        pendingLfoWaves[lfo].store (&slot, std::memory_order_release);
}

float Tone::velocityFactor (int velocity, const PortBase<1, 1>& amount) const noexcept
{
    const float a = 2.0f * amount.read() - 1.0f;
    if (ports->activeModulationMode.getStepIndex() == 0)
        return static_cast<float> (velocity - 64) * a / 63.0f + 1.0f;
    if (a > 0.0f)
        return static_cast<float> (velocity - 127) * a / 126.0f + 1.0f;
    return static_cast<float> (velocity - 1) * a / 126.0f + 1.0f;
}

int Tone::unisonCount() const noexcept
{
    return unisonVoiceCount (ports->unisonVoices.getStepIndex(), ports->unisonDamping.read());
}

void Tone::startEnvelopes (int, bool) noexcept {}

void Tone::applyPendingWaves() noexcept {}
} // namespace vn
