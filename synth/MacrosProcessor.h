#pragma once

#include "core/AudioProcessorMixin.h"
#include "core/Port.h"

#include <array>
#include <atomic>
#include <map>

namespace vn
{
class AllPorts;
class AudioProcessorBase;

// Host parameter index per macro slot, [macro][position]; -1 = empty.
using MacroTargetTable = int[4][8];

/*  The four macros: each is one knob ("MacroK Value") and eight target slots, each slot with its
    own depth ("MacroK FactorL"). Slot s (0-31) is position s % 8 of macro s / 8.

    Turning a Value or a Factor moves every target of that slot as a host parameter change: a
    target is set to its base value plus the sum of (2V - 1)(2F - 1) over all slots that hold it,
    clamped to 0..1, and the host is told. A change of a target from elsewhere (host, editor,
    program) moves its base instead, so the target lands where it was put. The modulation wheel
    drives the targets of macro 1 and channel pressure those of macro 2 through the target ports'
    controller offset ((2F - 1) x controller value), without touching the host parameters.

    Targets: only registered continuous standard parameters that are not one of the 36 macro
    parameters. Anything else (a bad slot, an index out of range, a stepped, wave-shape,
    modulation-amount or placeholder parameter, a macro's own Value or Factor) is an empty slot,
    so a damaged preset cannot index out of bounds and a macro never drives another macro.

    Round trip of a target's base: the program record keeps the base (unclamped) in the
    target's parameter cell. A program load (and the reload when an editor opens) takes each
    target's base from that cell, not from the parameter's clamped value, so a reloaded program
    sounds like the saved one even when the base lies outside 0..1. Republishing a slot that
    already holds the record's target and base (the reload when an editor opens) moves nothing,
    so the host is told no passing changes.

    Threads: every operation runs under the processor's callback lock, the one lock the
    parameter path already takes to reach the editor, so there is a single lock order. The
    controller calls of the audio thread (setModWheel, setChannelPressure from the MIDI input)
    never wait for it: they leave the new value in an atomic and only try the lock, which the
    audio thread already holds inside the host's block. When another thread holds it (only
    possible when a block runs without the host's lock), a macro operation holding it applies
    the value before it lets go; otherwise the next macro operation or controller call does.
    The controller path allocates nothing.
    Operations re-enter this object through the processor's setParameter on the same thread,
    which the recursive lock allows.
*/
class MacrosProcessor : public AudioProcessorMixin
{
public:
    static constexpr int numMacros = 4;
    static constexpr int numFactors = 8;
    static constexpr int numSlots = numMacros * numFactors;
    static constexpr int numPorts = numMacros + numSlots;

    using ControlPort = PortBase<1, 1>;
    // The four Value ports, then the 32 Factor ports macro by macro.
    using PortTable = std::array<ControlPort*, numPorts>;

    // The table of the port store's macro ports in the order the constructor takes.
    static PortTable makePortTable (AllPorts& ports);

    // ports: as PortTable. The ports must already be registered as host parameters.
    MacrosProcessor (AudioProcessorBase* owner, const PortTable& ports);
    ~MacrosProcessor() override;

    // Re-applies both laws to one target: fromControllers false writes base + contributions
    // into the host parameter, true sets the port's controller offset. -1 does nothing.
    void applyMacros (int parameterIndex, bool fromControllers);

    // Assigns a slot (0-31); -1, or an index that is not an allowed target, empties it.
    // A slot outside 0-31 is ignored.
    void setTarget (int slot, int parameterIndex);

    // True for a registered continuous standard parameter that is not a macro parameter.
    bool isAllowedTarget (int parameterIndex) const;

    // AudioProcessorMixin
    void continuousParameterChanged (int parameterIndex, float value) override;
    void resetProgram() override;
    void storeToProgram (char* record) override;
    void loadFromProgram (const char* record) override;
    void parameterValueChanged (int parameterIndex, float value) override;
    void setModWheel (float value, int samplePosition) override;
    void setChannelPressure (float value, int samplePosition) override;

    // Names 8-11, assignments 117 and 118.
    void handleEvent (const Event& event) override;

    // State, read under the lock (for the editor hand-over and tests).
    int getTarget (int slot) const;
    juce::String getName (int macro) const;
    // The base of a target; false when the index is no target.
    bool getBaseValue (int parameterIndex, float& base) const;
    int getNumBaseValues() const;
    float getModWheel() const;
    float getChannelPressure() const;

private:
    // Holds the processor's callback lock for one operation; before letting go it applies the
    // controller values that arrived while the lock was taken.
    class Guard
    {
    public:
        explicit Guard (MacrosProcessor& owner);
        ~Guard();
        Guard (const Guard&) = delete;
        Guard& operator= (const Guard&) = delete;

    private:
        MacrosProcessor& owner;
    };

    const juce::CriticalSection& lock() const;
    bool controllersPending() const noexcept;
    void applyPendingControllers();
    void applyLocked (int parameterIndex, bool fromControllers);
    float contributionSum (int parameterIndex, bool fromControllers) const noexcept;
    void applyBothLaws (int parameterIndex);
    bool isMacroParameter (int parameterIndex) const noexcept;
    bool slotInUse (int parameterIndex) const noexcept;
    void handleAssignment (int slot, int parameterIndex);
    void postMarkEvent (int macro);

    ControlPort* valuePorts[numMacros] {};
    ControlPort* factorPorts[numMacros][numFactors] {};
    juce::String names[numMacros];
    MacroTargetTable targets;
    std::map<int, float> baseValues;
    std::map<int, float> lastValues;
    float modWheel = 0.0f;
    float channelPressure = 0.0f;

    // The controllers' newest values, handed over from the audio thread without waiting.
    std::atomic<float> pendingWheel { 0.0f };
    std::atomic<float> pendingPressure { 0.0f };
    std::atomic<bool> wheelPending { false };
    std::atomic<bool> pressurePending { false };

    // While loadFromProgram runs (under the lock), the record its assignments take bases from.
    const char* loadingRecord = nullptr;
    // While loadFromProgram republishes a slot unchanged, that slot (else -1).
    int republishedSlot = -1;

    JUCE_DECLARE_NON_COPYABLE (MacrosProcessor)
};
} // namespace vn
