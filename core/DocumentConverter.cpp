/*
 * Upgrades saved records and documents of versions 0 to 12 by applying one version step after
 * another. convertProgram reads the version from the source, lets applyStep build the next version
 * in a fresh zeroed buffer and calls itself on the result until the wanted version is reached.
 * convertDocument does the same for the outer version number and has convertProgram bring the
 * record along. Each step relies on the cell layout left by the one before, so the steps cannot be
 * reordered. The caller's target is written only at the end, after which a version-12 record is
 * sanitised.
 */
#include "core/DocumentConverter.h"

#include "core/HostParameterList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vn
{
namespace
{
// Cell c of a record is the four little-endian bytes at 4 c.
std::uint32_t getWord (const std::uint8_t* record, int cell) noexcept
{
    const auto* p = record + 4 * cell;
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
           | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

void setWord (std::uint8_t* record, int cell, std::uint32_t w) noexcept
{
    auto* p = record + 4 * cell;
    p[0] = static_cast<std::uint8_t> (w);
    p[1] = static_cast<std::uint8_t> (w >> 8);
    p[2] = static_cast<std::uint8_t> (w >> 16);
    p[3] = static_cast<std::uint8_t> (w >> 24);
}

float getCell (const std::uint8_t* record, int cell) noexcept
{
    const auto w = getWord (record, cell);
    float f;
    std::memcpy (&f, &w, 4);
    return f;
}

void setCell (std::uint8_t* record, int cell, float value) noexcept
{
    std::uint32_t w;
    std::memcpy (&w, &value, 4);
    setWord (record, cell, w);
}

std::int32_t getInt (const std::uint8_t* record, int cell) noexcept { return static_cast<std::int32_t> (getWord (record, cell)); }
void setInt (std::uint8_t* record, int cell, std::int32_t value) noexcept { setWord (record, cell, static_cast<std::uint32_t> (value)); }

// Both ends are included, and the cells keep their index. Steps that move cells to a new index use
// their own loops.
void copyCells (std::uint8_t* dst, const std::uint8_t* src, int first, int last) noexcept
{
    std::memcpy (dst + 4 * first, src + 4 * first, static_cast<std::size_t> (4 * (last - first + 1)));
}

void fillCells (std::uint8_t* dst, int first, int last, float value) noexcept
{
    for (int c = first; c <= last; ++c)
        setCell (dst, c, value);
}

constexpr int nameOffset = 4;
constexpr std::size_t macroNameSize = 16;
constexpr int numMacros = 4;
constexpr int slotsPerMacro = 8;

// From version 11 the name field is 26 bytes longer, and two padding bytes follow it to restore
// alignment. Everything behind it therefore moves by 28 bytes, or 7 cells: parameter 0 goes from
// cell 7 to cell 14 and the macro names from 10960 to 10988.
std::size_t nameFieldSize (int version) noexcept { return version <= 10 ? 24 : 50; }
int macroNamesOffset (int version) noexcept { return version <= 10 ? 10960 : 10988; }
int macroTargetsOffset (int version) noexcept { return version <= 10 ? 11024 : 11052; }

// Copies a text field up to and including its first NUL, at most the smaller field's length;
// the rest of the (zero-filled) target field stays zero.
void copyName (std::uint8_t* dst, std::size_t dstField, const std::uint8_t* src, std::size_t srcField) noexcept
{
    const auto n = std::min (dstField, srcField);
    for (std::size_t i = 0; i < n; ++i)
    {
        // If the source fills the whole target field, no NUL is copied.
        dst[i] = src[i];
        if (src[i] == 0)
            break;
    }
}

int getTarget (const std::uint8_t* record, int version, int macro, int slot) noexcept
{
    return getInt (record, macroTargetsOffset (version) / 4 + slotsPerMacro * macro + slot);
}

void setTarget (std::uint8_t* record, int version, int macro, int slot, int value) noexcept
{
    setInt (record, macroTargetsOffset (version) / 4 + slotsPerMacro * macro + slot, value);
}

float fourthPower (float x) noexcept { return (x * x) * (x * x); }

// The new 7-choice LFO speed type of an old 3-choice one.
float remapSpeedType (float value) noexcept
{
    // The small offset keeps a value stored just below a choice boundary from falling into the
    // choice beneath it.
    const float scaled = (value + 0.00001f) * 3.0f;
    int s = -1;
    if (scaled >= 3.0f)
        s = 2;
    else if (scaled > -1.0f) // also false for NaN; keeps the integer conversion defined
        s = std::min (2, static_cast<int> (scaled));
    // Old choices 0, 1 and 2 become 1, 4 and 6 of the new list. An old value of 0.5 scales to
    // about 1.5, so s is 1, n is 4 and the result is about 0.66668. NaN and values far below zero
    // keep s at -1 and give choice 0.
    const int n = s == 0 ? 1 : s == 1 ? 4 : s == 2 ? 6 : 0;
    return static_cast<float> (n) / 6.0f + 0.00001f;
}

// Both numbers are parameter indices, not cells. In the versions these tables serve, parameter i
// is in cell 7 + i, so source 198 is read from cell 205.
struct MacroPair
{
    int source, target;
};

constexpr MacroPair wheelPairs[] = { { 198, 89 }, { 199, 90 }, { 200, 97 }, { 201, 98 }, { 228, 59 }, { 229, 67 },
                                     { 230, 75 }, { 231, 83 }, { 246, 9 },  { 256, 17 }, { 266, 25 }, { 301, 12 },
                                     { 311, 20 }, { 321, 28 }, { 331, 15 }, { 341, 23 }, { 351, 31 } };
constexpr MacroPair pressurePairs[] = { { 210, 89 }, { 211, 90 }, { 212, 97 }, { 213, 98 }, { 232, 59 }, { 233, 67 },
                                        { 234, 75 }, { 235, 83 }, { 247, 9 },  { 257, 17 }, { 267, 25 }, { 302, 12 },
                                        { 312, 20 }, { 322, 28 }, { 332, 15 }, { 342, 23 }, { 352, 31 } };

// Macro 1 (wheel) and macro 2 (pressure) take over the old fixed routings, if still unused.
void takeOverRoutings (std::uint8_t* dst, const std::uint8_t* src, int macro, const MacroPair (&pairs)[17]) noexcept
{
    // A single used slot is enough to leave the whole macro alone, so the user's own assignments
    // are not mixed with the old routings. The targets were already copied into dst by applyStep.
    for (int s = 0; s < slotsPerMacro; ++s)
        if (getTarget (dst, 9, macro, s) != -1)
            return;

    int taken = 0;
    for (const auto& pair : pairs)
    {
        // There are 17 pairs but just eight slots, so the table order decides which routings are
        // kept when more than eight are in use.
        if (taken >= slotsPerMacro)
            break;
        const float amount = getCell (src, 7 + pair.source);
        // An amount of exactly 0.5 is the neutral middle and means the routing was not in use. It
        // takes no slot, so the kept routings are packed from slot 0.
        if (amount == 0.5f)
            continue;
        setTarget (dst, 9, macro, taken, pair.target);
        // Each macro has nine cells from 399 + 9 * macro: its value, then eight slot amounts. Slot
        // 2 of macro 1 thus has its amount in cell 411.
        setCell (dst, 400 + 9 * macro + taken, amount);
        ++taken;
    }
}

// Builds the version from + 1 record in dst (zero-filled, that version's size) from src.
void applyStep (int from, const std::uint8_t* src, std::uint8_t* dst) noexcept
{
    // Cells that a case below does not write stay 0 in the new record, so any other default has to
    // be set explicitly. The fills come after the copy because they overwrite part of the copied
    // range.
    const int to = from + 1;
    setInt (dst, 0, to);
    copyName (dst + nameOffset, nameFieldSize (to), src + nameOffset, nameFieldSize (from));
    // Records have macro names and targets from version 8 on. The step from 7 to 8 creates them
    // itself.
    if (from >= 8)
    {
        for (int m = 0; m < numMacros; ++m)
            copyName (dst + macroNamesOffset (to) + macroNameSize * static_cast<std::size_t> (m), macroNameSize,
                      src + macroNamesOffset (from) + macroNameSize * static_cast<std::size_t> (m), macroNameSize);
        std::memcpy (dst + macroTargetsOffset (to), src + macroTargetsOffset (from), 4 * numMacros * slotsPerMacro);
    }

    switch (from)
    {
        case 0:
            copyCells (dst, src, 7, 979);
            fillCells (dst, 203, 208, 0.5f);
            fillCells (dst, 215, 220, 0.5f);
            break;

        case 1:
            copyCells (dst, src, 7, 979);
            fillCells (dst, 223, 244, 0.5f); // amounts on the LFO 1 and LFO 2 speeds
            // Each oscillator receives the global pitch, FM and volume amounts.
            for (int o = 0; o < 3; ++o)
            {
                // For oscillator 1 the old cells 120 to 125 go to cells 257 to 262. Reading from
                // src keeps the values independent of what has already been written to dst.
                for (int i = 0; i < 6; ++i)
                    setCell (dst, 247 + 10 * o + i, getCell (src, 120 + i));
                setCell (dst, 253 + 10 * o, getCell (src, 203));
                setCell (dst, 254 + 10 * o, getCell (src, 215));
                for (int i = 0; i < 6; ++i)
                    setCell (dst, 277 + 8 * o + i, getCell (src, 129 + i));
                for (int i = 0; i < 7; ++i)
                    setCell (dst, 301 + 10 * o + i, getCell (src, 143 + i));
                setCell (dst, 308 + 10 * o, getCell (src, 204));
                setCell (dst, 309 + 10 * o, getCell (src, 216));
            }
            break;

        case 2:
            copyCells (dst, src, 7, 979); // cells 980-1579 stay 0: the new wave points are off
            // The last choice comes out as 1.00001, slightly above the normal range; the next step
            // pulls it back to 1.
            setCell (dst, 64, remapSpeedType (getCell (src, 64)));
            setCell (dst, 72, remapSpeedType (getCell (src, 72)));
            break;

        case 3:
            for (int c = 7; c <= 1579; ++c)
            {
                const float v = getCell (src, c);
                // Values between 1 and 1.01 are treated as rounding excess and become exactly 1,
                // while larger ones pass through unchanged.
                setCell (dst, c, v > 1.0f && v < 1.01f ? 1.0f : v);
            }
            for (int c : { 9, 10, 20, 28, 36 }) // play mode, glide mode and the three glides
                setCell (dst, c, 0.0f);
            break;

        case 4:
            copyCells (dst, src, 7, 1579); // cells 1580-2659 (the drawn envelopes) start at 0
            for (int c : { 21, 22, 29, 30, 37, 38 })
                setCell (dst, c, 0.0f);
            fillCells (dst, 331, 360, 0.5f);
            setCell (dst, 361, 0.0f);
            setCell (dst, 362, 0.05f);
            setCell (dst, 363, 0.5f);
            setCell (dst, 364, 0.5f);
            setCell (dst, 375, 0.0f);
            // The old two-stage attack and sustain level become the envelope's drawn shapes.
            for (int e = 0; e < 3; ++e)
            {
                // Envelope e has its old settings 8 cells apart and its drawn shapes 360 cells
                // apart: envelope 1 uses cells 47, 48 and 50, and its shapes start at 1940.
                const int a = 39 + 8 * e, b = 40 + 8 * e, s = 42 + 8 * e, E = 1580 + 360 * e;
                const float attack = getCell (src, a), secondStage = getCell (src, b), level = getCell (src, s);
                // Each knob value stands for a time through its fourth power, scaled by 16 for the
                // first stage and by 8 for the second.
                const float firstTime = 16.0f * fourthPower (attack);
                const float total = firstTime + 8.0f * fourthPower (secondStage);
                // The new attack covers both stages on a scale of 32, hence the factor 1/32 and
                // the fourth root. With both old values at 0.5 the times are 1 and 0.5, the total
                // is 1.5 and the new value is about 0.465.
                setCell (dst, a, std::min (1.0f, std::pow (total * 0.03125f, 0.25f)));
                setCell (dst, E, 0.0f);
                setCell (dst, E + 1, 0.0f);
                setCell (dst, E + 2, 0.75f);
                // Without a second stage no extra point is needed, and with both stages at 0 the
                // division would be 0 / 0. For times of 1 and 0.5 the point lies at 1 / 1.5, about
                // 0.667.
                if (secondStage > 0.0f)
                {
                    setCell (dst, E + 3, firstTime / total);
                    setCell (dst, E + 4, 1.0f);
                    setCell (dst, E + 5, 0.75f);
                }
                setCell (dst, E + 120, 0.0f);
                setCell (dst, E + 121, 1.0f);
                setCell (dst, E + 122, 0.75f);
                setCell (dst, E + 240, 0.0f);
                setCell (dst, E + 241, level);
                setCell (dst, E + 242, 0.75f);
                // The level itself now lives in the drawn shape at E + 241, so this cell just
                // distinguishes a zero level from a non-zero one.
                setCell (dst, s, level != 0.0f ? 0.5f : 0.0f);
            }
            break;

        case 5:
            copyCells (dst, src, 7, 374);
            // Opens a gap of 80 cells at 375: old cell 375 moves to 455 and the last one, 2659, to
            // 2739. The drawn envelopes therefore start at 1660 from here on.
            for (int c = 375; c <= 2659; ++c)
                setCell (dst, c + 80, getCell (src, c));
            // These lie inside the new gap; its other cells stay 0.
            for (int c : { 375, 376, 381, 382, 383, 385, 386, 387, 388, 391, 392 })
                setCell (dst, c, 0.5f);
            break;

        case 6:
            copyCells (dst, src, 7, 2739);
            for (int c : { 395, 396, 397 }) // oscillator routings
                setCell (dst, c, 0.0f);
            break;

        case 7:
        {
            copyCells (dst, src, 7, 2739);
            for (int m = 0; m < numMacros; ++m)
            {
                // The macro's own value starts in the middle and its eight amounts at 0.75.
                setCell (dst, 399 + 9 * m, 0.5f);
                fillCells (dst, 400 + 9 * m, 407 + 9 * m, 0.75f);
            }
            const char* const names[] = { "MWheel", "ATouch", "Macro 3", "Fatness" };
            // The terminating NUL is not copied; the zero-filled field supplies it.
            for (int m = 0; m < numMacros; ++m)
                std::memcpy (dst + macroNamesOffset (to) + macroNameSize * static_cast<std::size_t> (m), names[m],
                             std::strlen (names[m]));
            // An empty slot must be written as -1, since the 0 of the fresh buffer would point at
            // parameter 0.
            for (int m = 0; m < numMacros; ++m)
                for (int s = 0; s < slotsPerMacro; ++s)
                    setTarget (dst, to, m, s, -1);
            // The three cells cleared here belong to parameters 355 to 357, which become targets
            // of the last macro just below.
            if (getCell (dst, 361) < 0.0625f)
            {
                setCell (dst, 361, 0.375f);
                fillCells (dst, 362, 364, 0.0f);
            }
            const int fatness[] = { 355, 356, 357, 4 };
            const float factors[] = { 0.625f, 1.0f, 1.0f, 0.375f };
            for (int s = 0; s < 4; ++s)
            {
                // Has to follow the general fills above, which would otherwise overwrite these
                // targets and amounts. Cells 427 to 430 are the first four amounts of macro 3.
                setTarget (dst, to, 3, s, fatness[s]);
                setCell (dst, 427 + s, factors[s]);
            }
            break;
        }

        case 8:
            copyCells (dst, src, 7, 2739);
            setCell (dst, 457, 1.0f); // modulation mode "Old"
            takeOverRoutings (dst, src, 0, wheelPairs);
            takeOverRoutings (dst, src, 1, pressurePairs);
            break;

        case 9:
            copyCells (dst, src, 7, 2739);
            setCell (dst, 67, 1.0f);
            setCell (dst, 75, 1.0f);
            // Maps the range 0 to 1 onto the upper half: 0 becomes 0.5, 0.5 becomes 0.75 and 1
            // stays 1.
            for (int c = 377; c <= 380; ++c)
                setCell (dst, c, getCell (src, c) * 0.5f + 0.5f);
            break;

        case 10:
            // Moves the parameters behind the longer name field, so cell 7 goes to 14 and cell
            // 2739 to 2746. Names and targets were placed at their new offsets above.
            for (int c = 7; c <= 2739; ++c)
                setCell (dst, c + 7, getCell (src, c));
            break;

        case 11:
            // Versions 11 and 12 share one layout, so the parameters are copied without change.
            copyCells (dst, src, 14, 2746);
            break;

        default:
            break;
    }
}

// Makes a version-12 record safe to apply: no non-finite values, no target outside the list.
void sanitise (std::uint8_t* record) noexcept
{
    // Just NaN and infinities are replaced; finite values outside 0 to 1 stay as stored.
    for (int c = 14; c < 14 + HostParameterList::numParameters; ++c)
        if (! std::isfinite (getCell (record, c)))
            setCell (record, c, 0.0f);
    for (int m = 0; m < numMacros; ++m)
        for (int s = 0; s < slotsPerMacro; ++s)
        {
            const int t = getTarget (record, 12, m, s);
            if (t < 0 || t >= HostParameterList::numParameters)
                setTarget (record, 12, m, s, -1);
        }
}
} // namespace

std::size_t DocumentConverterPolyraAndPolyraLite::programSize (int version) noexcept
{
    switch (version)
    {
        case 0: case 1: case 2: return 3920;
        case 3: case 4: return 6320;
        case 5: return 10640;
        case 6: case 7: return 10960;
        case 8: case 9: case 10: return 11152;
        case 11: case 12: return 11180;
        // Size 0 marks an unknown version, and documentSize passes it on without adding its four
        // bytes.
        default: return 0;
    }
}

std::size_t DocumentConverterPolyraAndPolyraLite::documentSize (int version) noexcept
{
    const auto size = programSize (version);
    return size == 0 ? 0 : size + 4;
}

// Does nothing by default. convertProgram calls it when the step from version 10 has produced a
// record, which it may still edit before conversion goes on; a source that is already version 11
// or later does not pass through here.
void DocumentConverterPolyraAndPolyraLite::version11RecordBuilt (std::uint8_t*, std::size_t) {}

bool DocumentConverterPolyraAndPolyraLite::convertProgram (const void* source, std::size_t sourceLength, void* target,
                                                           int targetVersion)
{
    if (source == nullptr || target == nullptr || targetVersion < 0 || targetVersion > currentVersion || sourceLength < 4)
        return false;

    const auto* src = static_cast<const std::uint8_t*> (source);
    const int version = getInt (src, 0);
    // Records newer than the requested version are refused, as there are no steps backwards.
    // Surplus bytes at the end of the source are accepted and ignored.
    if (version < 0 || version > targetVersion || sourceLength < programSize (version))
        return false;

    if (version == targetVersion)
    {
        // The target must have room for a full record of the target version. memmove allows source
        // and target to overlap.
        std::memmove (target, src, programSize (version));
        if (version == currentVersion)
            sanitise (static_cast<std::uint8_t*> (target));
        return true;
    }

    // Each recursion level owns one intermediate record, which stays alive until the deeper calls
    // return. Going from version 9 to 12 builds three of them, for 10, 11 and 12, and the last
    // call copies the final one into the target.
    std::vector<std::uint8_t> next (programSize (version + 1), 0);
    applyStep (version, src, next.data());
    if (version + 1 == 11)
        version11RecordBuilt (next.data(), next.size());
    return convertProgram (next.data(), next.size(), target, targetVersion);
}

bool DocumentConverterPolyraAndPolyraLite::convertDocument (const void* source, std::size_t sourceLength, void* target)
{
    if (source == nullptr || target == nullptr || sourceLength < 4)
        return false;

    const auto* src = static_cast<const std::uint8_t*> (source);
    const int version = getInt (src, 0);
    if (version < 0 || version > currentVersion || sourceLength < documentSize (version))
        return false;

    if (version == currentVersion)
    {
        std::memmove (target, src, documentSize (version));
        sanitise (static_cast<std::uint8_t*> (target) + 4);
        return true;
    }

    std::vector<std::uint8_t> next (documentSize (version + 1), 0);
    setInt (next.data(), 0, version + 1);
    // The record carries its own version, so it may lag behind the document's and still be brought
    // up to the same number. A record more than one version ahead of the document makes the
    // conversion fail.
    if (! convertProgram (src + 4, sourceLength - 4, next.data() + 4, version + 1))
        return false;
    return convertDocument (next.data(), next.size(), target);
}
} // namespace vn
