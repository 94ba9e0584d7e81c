/*
 * Keeps the macro slots, the base value of each target and the latest controller values, and turns
 * them into parameter changes. Knob moves, slot assignments and controller input all end in
 * applyLocked, which recomputes a target's whole sum instead of adding differences, so errors do
 * not build up. A change from elsewhere goes the other way, through parameterValueChanged, and
 * rewrites the base. Loading posts events that come back through handleEvent to setTarget.
 * Operations that change this state hold a Guard, whose end also applies waiting controller
 * values.
 */
#include "synth/MacrosProcessor.h"

#include "core/AllPorts.h"
#include "core/AudioProcessorBase.h"
#include "core/Document.h"
#include "core/EventIds.h"

#include <cstdint>
#include <cstring>

namespace vn
{
namespace
{
std::uint32_t readWord (const char* p) noexcept
{
    // Read as unsigned bytes, lowest first, so the result does not depend on the machine's byte
    // order and a byte above 127 is not sign-extended. Bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
    const auto* b = reinterpret_cast<const std::uint8_t*> (p);
    return static_cast<std::uint32_t> (b[0]) | (static_cast<std::uint32_t> (b[1]) << 8)
           | (static_cast<std::uint32_t> (b[2]) << 16) | (static_cast<std::uint32_t> (b[3]) << 24);
}

void writeWord (char* p, std::uint32_t w) noexcept
{
    auto* b = reinterpret_cast<std::uint8_t*> (p);
    b[0] = static_cast<std::uint8_t> (w);
    b[1] = static_cast<std::uint8_t> (w >> 8);
    b[2] = static_cast<std::uint8_t> (w >> 16);
    b[3] = static_cast<std::uint8_t> (w >> 24);
}

char* parameterCell (char* record, int index) noexcept
{
    return record + Document::parameterOffset + 4 * static_cast<std::size_t> (index);
}

const char* parameterCell (const char* record, int index) noexcept
{
    return record + Document::parameterOffset + 4 * static_cast<std::size_t> (index);
}

float readFloat (const char* p) noexcept
{
    const std::uint32_t w = readWord (p);
    float f;
    // Copying the bits avoids an aliasing violation and keeps the stored float exactly, with no
    // numeric conversion.
    std::memcpy (&f, &w, 4);
    return f;
}

void writeFloat (char* p, float f) noexcept
{
    std::uint32_t w;
    std::memcpy (&w, &f, 4);
    writeWord (p, w);
}

constexpr std::size_t targetCellOffset (int slot) noexcept
{
    return Document::macroTargetsOffset + 4 * static_cast<std::size_t> (slot);
}

constexpr std::size_t nameFieldOffset (int macro) noexcept
{
    return Document::macroNamesOffset + Document::macroNameSize * static_cast<std::size_t> (macro);
}

// (2a - 1)(2b - 1) in single precision: a slot's share of a macro move.
inline float bipolarProduct (float a, float b) noexcept
{
    return (2.0f * a - 1.0f) * (2.0f * b - 1.0f);
}
} // namespace

MacrosProcessor::PortTable MacrosProcessor::makePortTable (AllPorts& ports)
{
    // Factor l of macro k sits at 4 + 8k + l, so macro 2, position 3 is entry 23. The constructor
    // reads with the same formula; change both together.
    PortTable table {};
    for (int k = 0; k < numMacros; ++k)
    {
        table[static_cast<std::size_t> (k)] = &ports.macros[k].value;
        for (int l = 0; l < numFactors; ++l)
            table[static_cast<std::size_t> (numMacros + numFactors * k + l)] = &ports.macros[k].factor[l];
    }
    return table;
}

MacrosProcessor::MacrosProcessor (AudioProcessorBase* owner, const PortTable& ports) : AudioProcessorMixin (owner)
{
    for (int k = 0; k < numMacros; ++k)
    {
        valuePorts[k] = ports[static_cast<std::size_t> (k)];
        for (int l = 0; l < numFactors; ++l)
        {
            factorPorts[k][l] = ports[static_cast<std::size_t> (numMacros + numFactors * k + l)];
            // Zero is a possible parameter index, so empty slots need -1 before anything reads the
            // table.
            targets[k][l] = -1;
        }
    }

    for (int k = 0; k < numMacros; ++k)
        registerForEvent (stringEventType, eventids::macroNameChanged + k);
    registerForEvent (intEventType, eventids::macroTargetAssigned);
    registerForEvent (intEventType, eventids::macroTargetRemoved);
}

MacrosProcessor::~MacrosProcessor() = default;

const juce::CriticalSection& MacrosProcessor::lock() const
{
    return processor->getCallbackLock();
}

bool MacrosProcessor::controllersPending() const noexcept
{
    return wheelPending.load (std::memory_order_acquire) || pressurePending.load (std::memory_order_acquire);
}

MacrosProcessor::Guard::Guard (MacrosProcessor& m) : owner (m)
{
    owner.lock().enter();
}

// Values are applied while the lock is still held, then the lock is released. Nested guards do
// this too, so the slot table and bases must be consistent wherever an inner guard can close.
MacrosProcessor::Guard::~Guard()
{
    owner.applyPendingControllers();
    owner.lock().exit();
    // A controller value that arrived after the line above and found the lock taken: the last
    // thread to let go of the lock applies it.
    while (owner.controllersPending() && owner.lock().tryEnter())
    {
        owner.applyPendingControllers();
        owner.lock().exit();
    }
}

//==============================================================================
bool MacrosProcessor::isMacroParameter (int index) const noexcept
{
    for (int k = 0; k < numMacros; ++k)
    {
        if (valuePorts[k] != nullptr && valuePorts[k]->parameterIndex == index)
            return true;
        for (int l = 0; l < numFactors; ++l)
            if (factorPorts[k][l] != nullptr && factorPorts[k][l]->parameterIndex == index)
                return true;
    }
    return false;
}

bool MacrosProcessor::isAllowedTarget (int index) const
{
    // The null test comes first because an unregistered index has no port to inspect. Excluding
    // the macros' own parameters keeps one macro move from setting off another.
    const auto* port = processor->getPort (index);
    return port != nullptr && port->kind == standardParameter && port->steps == 0 && ! isMacroParameter (index);
}

bool MacrosProcessor::slotInUse (int index) const noexcept
{
    for (int k = 0; k < numMacros; ++k)
        for (int l = 0; l < numFactors; ++l)
            if (targets[k][l] == index)
                return true;
    return false;
}

float MacrosProcessor::contributionSum (int index, bool fromControllers) const noexcept
{
    float sum = 0.0f;
    for (int k = 0; k < numMacros; ++k)
    {
        for (int l = 0; l < numFactors; ++l)
        {
            // A target held by several slots collects a share from each, even when the slots
            // belong to the same macro.
            if (targets[k][l] != index)
                continue;
            const float factor = factorPorts[k][l]->read();
            // Value 0.75 with factor 1 gives 0.5 * 1 = 0.5; a value or factor of 0.5 gives 0, so
            // the middle position is neutral.
            if (! fromControllers)
                sum += bipolarProduct (valuePorts[k]->readValue(), factor);
            else if (k < 2)
                sum += (2.0f * factor - 1.0f) * (k == 0 ? modWheel : channelPressure);
        }
    }
    return sum;
}

void MacrosProcessor::applyMacros (int index, bool fromControllers)
{
    const Guard guard (*this);
    applyLocked (index, fromControllers);
}

// The caller must hold the lock. Both laws depend on the slot table as it stands now, so a slot
// must be changed before its targets are recomputed.
void MacrosProcessor::applyLocked (int index, bool fromControllers)
{
    if (index == -1 || ! isAllowedTarget (index))
        return;

    const float sum = contributionSum (index, fromControllers);
    auto* port = processor->getPort (index);

    if (fromControllers)
    {
        // Only what the synth reads changes: no clamp, no host change.
        port->writeOffset (sum);
        port->write (port->readValue() + sum);
        return;
    }

    const auto base = baseValues.find (index);
    if (base == baseValues.end())
        return; // no slot ever took it: nothing to write
    // Only the result is clamped and the base stays as it was: base 0.7 with sum 0.5 writes 1, and
    // when the sum falls back to 0 the target returns to 0.7.
    float v = base->second + sum;
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    // Recorded first, so the change coming back through parameterValueChanged is known as ours.
    lastValues[index] = v;
    processor->setParameterFromProcessor (index, v);
}

void MacrosProcessor::applyBothLaws (int index)
{
    // The host value goes first because the controller law adds its sum to whatever readValue()
    // gives at that moment.
    applyLocked (index, false);
    applyLocked (index, true);
}

void MacrosProcessor::setTarget (int slot, int index)
{
    if (slot < 0 || slot >= numSlots)
        return;
    // Done before the guard and before any state changes, so a refused index follows the same path
    // as a removal and still releases the old target.
    if (index != -1 && ! isAllowedTarget (index))
        index = -1;

    const Guard guard (*this);
    // Slot 13 is macro 1, position 5.
    const int k = slot / numFactors;
    const int l = slot % numFactors;

    const int old = targets[k][l];
    targets[k][l] = index;

    if (old != -1)
    {
        // The slot is already changed, so old loses this slot's share.
        applyBothLaws (old);
        // The base may go only after applyBothLaws, which needs it to write the target back. If
        // another slot still holds the target, or the same index is being assigned again, the base
        // stays.
        if (! slotInUse (old))
        {
            baseValues.erase (old);
            lastValues.erase (old);
        }
    }

    if (index != -1)
    {
        // Only the first slot to take a target sets its base. Reading the present value again for
        // a second slot would count the first slot's share as part of the base.
        if (baseValues.find (index) == baseValues.end())
        {
            // A program being loaded brings each target's base in its parameter cell, unclamped;
            // a new assignment starts from the target's present value.
            float base;
            // The upper bound keeps the cell read inside the record's parameter area; indices
            // beyond it fall back to the present value.
            if (loadingRecord != nullptr && index < Document::numParameters)
                base = finiteOrZero (readFloat (parameterCell (loadingRecord, index)));
            else
            {
                JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
                base = processor->getParameter (index);
                JUCE_END_IGNORE_WARNINGS_GCC_LIKE
            }
            baseValues[index] = base;
        }
        applyBothLaws (index);
    }

    // Sent after the table has changed, because the mark is worked out from the macro's current
    // slots.
    postMarkEvent (k);
}

//==============================================================================
void MacrosProcessor::continuousParameterChanged (int index, float)
{
    // The macro ports' indices never change after registration: most changes stop here
    // without the lock.
    if (! isMacroParameter (index))
        return;

    const Guard guard (*this);
    for (int k = 0; k < numMacros; ++k)
    {
        // A Value moves the targets of all eight of its slots, a Factor just the one in its own
        // slot. Parameter indices identify one port, so the search ends at the first match.
        if (valuePorts[k]->parameterIndex == index)
        {
            for (int l = 0; l < numFactors; ++l)
                if (targets[k][l] != -1)
                    applyBothLaws (targets[k][l]);
            return;
        }
        for (int l = 0; l < numFactors; ++l)
        {
            if (factorPorts[k][l]->parameterIndex == index)
            {
                if (targets[k][l] != -1)
                    applyBothLaws (targets[k][l]);
                return;
            }
        }
    }
}

void MacrosProcessor::parameterValueChanged (int index, float x)
{
    const Guard guard (*this);
    const auto base = baseValues.find (index);
    if (base == baseValues.end())
        return;
    float& last = lastValues[index];
    // The comparison is exact. Without it a clamped write would damage the base: base 0.7 and sum
    // 0.5 write 1, and taking that as an outside change would make the base 1 - 0.5 = 0.5.
    if (last == x)
        return; // written by applyMacros

    // The macros' present share, with each Value as the synth reads it (value plus offset).
    float sum = 0.0f;
    for (int k = 0; k < numMacros; ++k)
        for (int l = 0; l < numFactors; ++l)
            if (targets[k][l] == index)
                sum += bipolarProduct (valuePorts[k]->read(), factorPorts[k][l]->read());
    // Removing the present share makes the next recomputation land on x: for x = 0.5 and sum 0.2
    // the base becomes 0.3, and 0.3 + 0.2 gives 0.5 again. The base may leave 0..1 here.
    base->second = x - sum;
    last = x;
}

void MacrosProcessor::setModWheel (float value, int)
{
    pendingWheel.store (finiteOrZero (value), std::memory_order_relaxed);
    // The value is stored before the flag, and the release here pairs with the acquire in
    // applyPendingControllers, so a thread that sees the flag also sees this value or a newer one.
    wheelPending.store (true, std::memory_order_release);
    // The audio thread never waits: inside the host's block it already holds the lock, and when
    // another thread holds it, that thread applies the value before it lets go of the lock.
    const juce::ScopedTryLock sl (lock());
    if (sl.isLocked())
        applyPendingControllers();
}

void MacrosProcessor::setChannelPressure (float value, int)
{
    pendingPressure.store (finiteOrZero (value), std::memory_order_relaxed);
    pressurePending.store (true, std::memory_order_release);
    const juce::ScopedTryLock sl (lock());
    if (sl.isLocked())
        applyPendingControllers();
}

void MacrosProcessor::applyPendingControllers()
{
    // The flag is cleared before the value is read. A value arriving in between sets the flag
    // again and is applied on the next pass; clearing afterwards could lose it.
    if (wheelPending.exchange (false, std::memory_order_acquire))
    {
        modWheel = pendingWheel.load (std::memory_order_relaxed);
        for (int l = 0; l < numFactors; ++l)
            if (targets[0][l] != -1)
                applyLocked (targets[0][l], true);
    }
    if (pressurePending.exchange (false, std::memory_order_acquire))
    {
        channelPressure = pendingPressure.load (std::memory_order_relaxed);
        for (int l = 0; l < numFactors; ++l)
            if (targets[1][l] != -1)
                applyLocked (targets[1][l], true);
    }
}

//==============================================================================
void MacrosProcessor::resetProgram()
{
    const Guard guard (*this);
    // With the bases gone, later parameter changes are no longer taken as moves of a target. The
    // names and the two controller values are kept.
    baseValues.clear();
    lastValues.clear();
    for (int k = 0; k < numMacros; ++k)
    {
        for (int l = 0; l < numFactors; ++l)
        {
            if (targets[k][l] >= 0)
            {
                if (auto* port = processor->getPort (targets[k][l]))
                {
                    // The controller offset is taken out of the port before the slot is emptied,
                    // since afterwards nothing would remember which port carried it. Host
                    // parameters are not written.
                    port->writeOffset (0.0f);
                    port->write (port->readValue());
                }
            }
            targets[k][l] = -1;
        }
    }
}

void MacrosProcessor::storeToProgram (char* record)
{
    if (record == nullptr)
        return;
    const Guard guard (*this);
    for (int k = 0; k < numMacros; ++k)
        Document::writeName (reinterpret_cast<std::uint8_t*> (record + nameFieldOffset (k)), Document::macroNameSize, names[k]);

    // Each target's cell keeps its base, not the value the macros made of it.
    for (const auto& [index, base] : baseValues)
        if (index >= 0 && index < Document::numParameters)
            writeFloat (parameterCell (record, index), base);

    // Empty slots are stored too: -1 becomes a word with all bits set, which loadFromProgram casts
    // back to -1.
    for (int slot = 0; slot < numSlots; ++slot)
        writeWord (record + targetCellOffset (slot),
                   static_cast<std::uint32_t> (static_cast<std::int32_t> (targets[slot / numFactors][slot % numFactors])));
}

void MacrosProcessor::loadFromProgram (const char* record)
{
    if (record == nullptr)
        return;
    // Held for the whole load, so the assignments below take their bases from this record and no
    // other thread's macro change falls in between.
    const Guard guard (*this);
    // Kept and put back at the end, so a load that runs inside another one returns the outer load
    // to its own record.
    const char* const outerRecord = loadingRecord;
    loadingRecord = record;

    // The name is set by handleEvent when the event comes back, so this object and other listeners
    // learn it the same way.
    for (int k = 0; k < numMacros; ++k)
        postStringEvent (eventids::macroNameChanged + k,
                         Document::readName (reinterpret_cast<const std::uint8_t*> (record + nameFieldOffset (k)),
                                             Document::macroNameSize));

    for (int slot = 0; slot < numSlots; ++slot)
    {
        const int stored = static_cast<std::int32_t> (readWord (record + targetCellOffset (slot)));
        // A stored index that is no allowed target (a damaged or foreign preset) is an empty
        // slot, here and in the editor.
        const int target = stored != -1 && isAllowedTarget (stored) ? stored : -1;

        // Republishing what the slot already holds with the same base (an editor being opened):
        // the events still go out, but the target is not moved away and back, so the host sees
        // no passing changes.
        const int held = targets[slot / numFactors][slot % numFactors];
        bool same = held == target;
        if (same && held != -1)
        {
            const auto base = baseValues.find (held);
            // The index is checked before its cell is read, and the cell goes through finiteOrZero
            // just as in setTarget; otherwise a stored non-finite value would never compare equal
            // to its base.
            same = base != baseValues.end() && held < Document::numParameters
                   && base->second == finiteOrZero (readFloat (parameterCell (record, held)));
        }
        // handleAssignment reads this, and setTarget reads loadingRecord, while the two posts
        // below run, so both events must be handled before the post calls return.
        republishedSlot = same ? slot : -1;
        // Removal comes first: if this was the target's only slot, its old base is dropped and the
        // assignment then reads the one in the record.
        postIntEvent (eventids::macroTargetRemoved, slot, 0);
        postIntEvent (eventids::macroTargetAssigned, slot, target);
        republishedSlot = -1;
    }

    loadingRecord = outerRecord;
}

void MacrosProcessor::handleAssignment (int slot, int index)
{
    const Guard guard (*this);
    // The test for slot >= 0 matters because republishedSlot rests at -1, which an event carrying
    // slot -1 would otherwise match. The index is ignored here because the slot keeps what it
    // holds.
    if (slot >= 0 && slot == republishedSlot)
    {
        postMarkEvent (slot / numFactors);
        return;
    }
    setTarget (slot, index);
}

void MacrosProcessor::postMarkEvent (int macro)
{
    // One filled slot is enough for a mark, so emptying one of several leaves the macro marked.
    // The event names the macro by its Value parameter's index.
    bool assigned = false;
    for (int p = 0; p < numFactors; ++p)
        assigned = assigned || targets[macro][p] != -1;
    postIntEvent (assigned ? eventids::macroTargetMarked : eventids::macroTargetUnmarked, valuePorts[macro]->parameterIndex, 0);
}

void MacrosProcessor::handleEvent (const Event& event)
{
    if (event.type == stringEventType)
    {
        // The name events use consecutive ids, one per macro, so the difference is the macro
        // number; other string events fall outside the range.
        const int macro = event.id - eventids::macroNameChanged;
        if (macro < 0 || macro >= numMacros)
            return;
        const Guard guard (*this);
        names[macro] = static_cast<const StringEvent&> (event).text;
        return;
    }
    if (event.type != intEventType)
        return;
    const auto& e = static_cast<const IntEvent&> (event);
    if (e.id == eventids::macroTargetAssigned)
        handleAssignment (e.value, e.value2);
    else if (e.id == eventids::macroTargetRemoved)
        handleAssignment (e.value, -1);
}

//==============================================================================
int MacrosProcessor::getTarget (int slot) const
{
    if (slot < 0 || slot >= numSlots)
        return -1;
    // A plain lock, not a Guard: reading state applies no waiting controller values.
    const juce::ScopedLock sl (lock());
    return targets[slot / numFactors][slot % numFactors];
}

juce::String MacrosProcessor::getName (int macro) const
{
    if (macro < 0 || macro >= numMacros)
        return {};
    const juce::ScopedLock sl (lock());
    return names[macro];
}

bool MacrosProcessor::getBaseValue (int index, float& base) const
{
    const juce::ScopedLock sl (lock());
    const auto found = baseValues.find (index);
    // On failure base is left untouched, so callers must check the result before using it.
    if (found == baseValues.end())
        return false;
    base = found->second;
    return true;
}

int MacrosProcessor::getNumBaseValues() const
{
    const juce::ScopedLock sl (lock());
    return static_cast<int> (baseValues.size());
}

float MacrosProcessor::getModWheel() const
{
    const juce::ScopedLock sl (lock());
    // This is the last value applied; one still waiting in pendingWheel does not show yet.
    return modWheel;
}

float MacrosProcessor::getChannelPressure() const
{
    const juce::ScopedLock sl (lock());
    return channelPressure;
}
} // namespace vn
