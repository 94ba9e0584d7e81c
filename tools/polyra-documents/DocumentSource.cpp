/*
 * Turns a text of "name = value" lines into a binary program record, and such a record into a
 * document of version 9 to 12. parseSource() fills a zeroed record cell by cell and collects
 * errors instead of stopping, so its record is only complete when the error list is empty.
 * writeDocument() lays the record out for the requested version, then converts the result back and
 * refuses it unless the same bytes return. Both address the record through the offsets in Document
 * and the indices in HostParameterList.
 */
#include "DocumentSource.h"

#include "core/Document.h"
#include "core/DocumentConverter.h"
#include "core/HostParameterList.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

namespace vn::documents
{
namespace
{
std::string trim (const std::string& s)
{
    const auto first = s.find_first_not_of (" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of (" \t\r");
    return s.substr (first, last - first + 1);
}

// Used for plain parameter values only. In @program and @macro lines a '#' stays part of the name.
std::string withoutComment (const std::string& s)
{
    const auto hash = s.find ('#');
    return trim (hash == std::string::npos ? s : s.substr (0, hash));
}

bool parseNumber (const std::string& text, float& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof (text.c_str(), &end);
    // The whole text must be consumed, so "0.5x" fails, and the finite test turns away "nan" and
    // "inf", which strtof accepts.
    return end != nullptr && *end == '\0' && std::isfinite (value);
}

bool parseInt (const std::string& text, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtol (text.c_str(), &end, 10);
    // A number too large for long comes back clamped to its limits, so callers must range-check
    // the result, as they all do here.
    return end != nullptr && *end == '\0';
}

float stepValue (long step, int steps)
{
    // The last step is stored as exactly 1, the others as step / steps. With 4 steps the values
    // are 0, 0.25, 0.5 and 1, not thirds.
    return step >= steps - 1 ? 1.0f : static_cast<float> (step) / static_cast<float> (steps);
}

void setCell (std::vector<std::uint8_t>& record, std::size_t offset, std::uint32_t w)
{
    // Lowest byte first whatever the machine's byte order: 12 is stored as 0c 00 00 00.
    for (int i = 0; i < 4; ++i)
        record[offset + static_cast<std::size_t> (i)] = static_cast<std::uint8_t> (w >> (8 * i));
}

std::uint32_t getCell (const std::vector<std::uint8_t>& record, std::size_t offset)
{
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i)
        w |= static_cast<std::uint32_t> (record[offset + static_cast<std::size_t> (i)]) << (8 * i);
    return w;
}

void setFloat (std::vector<std::uint8_t>& record, std::size_t offset, float v)
{
    std::uint32_t w;
    std::memcpy (&w, &v, 4);
    setCell (record, offset, w);
}

float getFloat (const std::vector<std::uint8_t>& record, std::size_t offset)
{
    const auto w = getCell (record, offset);
    float f;
    std::memcpy (&f, &w, 4);
    return f;
}

std::size_t parameterOffset (int index) { return Document::parameterOffset + 4 * static_cast<std::size_t> (index); }

// Index of the X parameter of point 1 of a drawn wave, and whether it is an envelope shape.
bool findWave (const std::string& name, int& firstIndex, bool& envelope)
{
    const int x = HostParameterList::indexOf (name + ".1 X");
    if (x >= 0)
    {
        firstIndex = x;
        envelope = false;
        return true;
    }
    const int y = HostParameterList::indexOf (name + " 1 Y");
    // Envelope shapes are found by the Y of point 1, with X one index before it. The bound also
    // rejects the negative index of an unknown name.
    if (y >= HostParameterList::firstEnvelopeWaveParameter)
    {
        firstIndex = y - 1;
        envelope = true;
        return true;
    }
    return false;
}

// Index of point m's X for a wave whose point 1 starts at first: oscillator waves keep points
// 21-40 in a second block of 600 indices.
int pointIndex (int first, bool envelope, int m)
{
    // Here m counts from 0. With an oscillator wave, m = 19 gives first + 57 and m = 20 jumps to
    // first + 600; an envelope shape runs on to first + 60.
    if (envelope || m < 20)
        return first + 3 * m;
    return first + 600 + 3 * (m - 20);
}
} // namespace

Source parseSource (const std::string& text)
{
    Source s;
    s.record.assign (Document::programSize, 0);
    setCell (s.record, 0, static_cast<std::uint32_t> (Document::version));
    // Unused target slots must hold all ones, because a zero cell would read as parameter index 0.
    for (int m = 0; m < Document::numMacros; ++m)
        for (int slot = 0; slot < Document::numMacroSlots; ++slot)
            setCell (s.record, Document::macroTargetsOffset + 4 * static_cast<std::size_t> (8 * m + slot), 0xffffffffu);

    std::set<int> given;
    std::set<std::string> wavesGiven;
    bool named = false;
    // Only records the message. Whether the rest of the line is still handled depends on the
    // caller continuing or breaking afterwards.
    auto fail = [&s] (int line, const std::string& message) { s.errors.push_back ("line " + std::to_string (line) + ": " + message); };

    std::istringstream in (text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline (in, raw))
    {
        ++lineNumber;
        const auto line = trim (raw);
        if (line.empty() || line[0] == '#')
            continue;
        // Split at the first '=', so a value may itself contain one.
        const auto eq = line.find ('=');
        if (eq == std::string::npos)
        {
            fail (lineNumber, "expected 'name = value'");
            continue;
        }
        const auto key = trim (line.substr (0, eq));
        const auto rawValue = trim (line.substr (eq + 1));

        if (key == "@program")
        {
            Document::writeName (s.record.data() + Document::nameOffset, Document::nameSize, juce::String::fromUTF8 (rawValue.c_str()));
            named = true;
        }
        else if (key.rfind ("@macro ", 0) == 0)
        {
            long m = 0;
            if (! parseInt (trim (key.substr (7)), m) || m < 1 || m > 4)
            {
                fail (lineNumber, "macro number must be 1 to 4");
                continue;
            }
            // Reported without skipping the line; writeName still gets the size of the field as
            // its limit.
            if (rawValue.size() > 15)
                fail (lineNumber, "macro name longer than 15 bytes");
            Document::writeName (s.record.data() + Document::macroNamesOffset + Document::macroNameSize * static_cast<std::size_t> (m - 1),
                                 Document::macroNameSize, juce::String::fromUTF8 (rawValue.c_str()));
        }
        else if (key.rfind ("@target ", 0) == 0)
        {
            const auto slotName = trim (key.substr (8));
            const auto dot = slotName.find ('.');
            long m = 0, slot = 0;
            if (dot == std::string::npos || ! parseInt (slotName.substr (0, dot), m) || ! parseInt (slotName.substr (dot + 1), slot)
                || m < 1 || m > 4 || slot < 1 || slot > 8)
            {
                fail (lineNumber, "target must be @target <macro 1-4>.<slot 1-8>");
                continue;
            }
            const int index = HostParameterList::indexOf (rawValue);
            if (index < 0)
            {
                fail (lineNumber, "unknown parameter '" + rawValue + "'");
                continue;
            }
            // The file counts macros and slots from 1, the record from 0: @target 2.3 lands in
            // cell 8 * 1 + 2 = 10, which is 40 bytes into the targets.
            setCell (s.record, Document::macroTargetsOffset + 4 * static_cast<std::size_t> (8 * (m - 1) + (slot - 1)),
                     static_cast<std::uint32_t> (index));
        }
        else if (key.rfind ("@points ", 0) == 0)
        {
            const auto wave = trim (key.substr (8));
            int first = 0;
            bool envelope = false;
            if (! findWave (wave, first, envelope))
            {
                fail (lineNumber, "unknown wave '" + wave + "'");
                continue;
            }
            // A second line for the same wave is an error but is still read, so mistakes in its
            // points are reported as well.
            if (! wavesGiven.insert (wave).second)
                fail (lineNumber, "points of '" + wave + "' given twice");

            std::istringstream points (rawValue);
            std::string point;
            int m = 0;
            while (std::getline (points, point, ';'))
            {
                point = trim (point);
                // Empty pieces, such as the one after a trailing ';', don't use up a point number.
                if (point.empty())
                    continue;
                if (m >= 40)
                {
                    fail (lineNumber, "more than 40 points");
                    break;
                }
                std::istringstream fields (point);
                std::string xs, ys, ts, rest;
                // A missing field stays empty, which the parsers reject; a fourth one ends up in
                // rest and is rejected too.
                fields >> xs >> ys >> ts >> rest;
                long x = 0, type = 0;
                float y = 0;
                if (! parseInt (xs, x) || ! parseNumber (ys, y) || ! parseInt (ts, type) || ! rest.empty() || x < 0 || x > 8191
                    || y < 0.0f || y > 1.0f || type < 0 || type > 3)
                {
                    fail (lineNumber, "bad point '" + point + "' (x 0-8191, y 0-1, type 0-3)");
                    break;
                }
                if (envelope && m == 0 && (x != 0 || type != 3))
                    fail (lineNumber, "the first point of an envelope shape is '0 <y> 3'");
                const int base = pointIndex (first, envelope, m);
                // All three values are stored as floats from 0 to 1. The point "4096 0.5 1"
                // becomes 0.5, 0.5 and 0.25.
                setFloat (s.record, parameterOffset (base), stepValue (x, 8192));
                setFloat (s.record, parameterOffset (base + 1), y);
                setFloat (s.record, parameterOffset (base + 2), stepValue (type, 4));
                ++m;
            }
            if (envelope && m == 0)
                fail (lineNumber, "an envelope shape needs its first point");
        }
        else
        {
            const int index = HostParameterList::indexOf (key);
            const auto* entry = HostParameterList::find (index);
            // Wave parameters can't be set by name here; their values come in through @points
            // only.
            if (entry == nullptr || index >= HostParameterList::firstWaveParameter)
            {
                fail (lineNumber, "unknown parameter '" + key + "'");
                continue;
            }
            // Marked as given before the value is checked, so a bad value isn't reported a second
            // time as missing.
            if (! given.insert (index).second)
                fail (lineNumber, "'" + key + "' given twice");
            const auto value = withoutComment (rawValue);
            if (entry->steps > 0)
            {
                long step = 0;
                if (! parseInt (value, step) || step < 0 || step >= entry->steps)
                {
                    fail (lineNumber, "'" + key + "' takes a step 0 to " + std::to_string (entry->steps - 1));
                    continue;
                }
                setFloat (s.record, parameterOffset (index), stepValue (step, entry->steps));
            }
            else
            {
                float v = 0;
                if (! parseNumber (value, v) || v < 0.0f || v > 1.0f)
                {
                    fail (lineNumber, "'" + key + "' takes a number from 0 to 1");
                    continue;
                }
                setFloat (s.record, parameterOffset (index), v);
            }
        }
    }

    if (! named)
        s.errors.push_back ("no @program name");
    // Every parameter below the wave block must be given, apart from reserved ones. Waves may be
    // left out, and their points then stay zero.
    for (int i = 0; i < HostParameterList::firstWaveParameter; ++i)
    {
        const auto* e = HostParameterList::find (i);
        if (e->kind != HostParameterList::reserved && given.count (i) == 0)
            s.errors.push_back ("missing '" + e->name + "'");
    }

    // The fixed first point of every envelope shape: x 0 and a corner, as the engine sets it.
    for (int e = 0; e < 9; ++e)
    {
        // Each envelope shape takes 120 indices, 40 points of three values. This runs for shapes
        // without an @points line too, and the 1.0 is what stepValue() gives for type 3. The Y
        // value is left as it was read.
        const int first = HostParameterList::firstEnvelopeWaveParameter + 120 * e;
        setFloat (s.record, parameterOffset (first), 0.0f);
        setFloat (s.record, parameterOffset (first + 2), 1.0f);
    }
    return s;
}

std::vector<std::uint8_t> writeDocument (const std::vector<std::uint8_t>& record, int version, std::string& error)
{
    // On failure the result is empty and error holds the reason; on success error is left
    // untouched.
    if (record.size() != Document::programSize || version < 9 || version > 12)
    {
        error = "can write versions 9 to 12 only";
        return {};
    }

    std::vector<std::uint8_t> program;
    if (version >= 11)
    {
        // These versions take the record's layout as it is, with only the version cell replaced.
        program = record;
        setCell (program, 0, static_cast<std::uint32_t> (version));
    }
    else
    {
        // The older layout: a 24-byte name and parameter cells from byte 28, macro data at 10,960.
        program.assign (DocumentConverter::programSize (version), 0);
        setCell (program, 0, static_cast<std::uint32_t> (version));
        const auto name = reinterpret_cast<const char*> (record.data() + Document::nameOffset);
        // The length is bounded by the field size, in case the name has no terminator. At most 23
        // bytes fit, since the 24th must stay zero to end the string.
        if (strnlen (name, Document::nameSize) > 23)
        {
            error = "the program name does not fit the 24-byte field of version " + std::to_string (version);
            return {};
        }
        std::memcpy (program.data() + 4, name, strnlen (name, 23));
        // The parameters keep their order and only their start moves. The macro names and targets
        // follow as two blocks, the second starting 64 bytes after the first.
        std::memcpy (program.data() + 28, record.data() + Document::parameterOffset, 4 * static_cast<std::size_t> (Document::numParameters));
        std::memcpy (program.data() + 10960, record.data() + Document::macroNamesOffset, 64);
        std::memcpy (program.data() + 11024, record.data() + Document::macroTargetsOffset, 128);

        if (version == 9)
        {
            // The step to version 10 sets both LFO levels to 1 and rescales the envelope amounts
            // on the LFO levels as x / 2 + 1/2: store what becomes the wanted value.
            for (const char* lfo : { "LFO 1 Level", "LFO 2 Level" })
                if (getFloat (record, parameterOffset (HostParameterList::indexOf (lfo))) != 1.0f)
                {
                    error = std::string ("version 9 cannot hold '") + lfo + "' other than 1";
                    return {};
                }
            for (int p = 370; p <= 373; ++p)
            {
                const float wanted = getFloat (record, parameterOffset (p));
                // The conversion maps 0 to 0.5 and 1 to 1, so a smaller amount would need a stored
                // value below 0.
                if (wanted < 0.5f)
                {
                    error = "version 9 cannot hold '" + HostParameterList::find (p)->name + "' below 0.5";
                    return {};
                }
                // The inverse of that step: a wanted 0.75 is stored as 0.5, which converts back to
                // 0.5 / 2 + 0.5 = 0.75. The 7 is the 28 bytes before the parameters, counted in
                // cells.
                setFloat (program, 4 * static_cast<std::size_t> (7 + p), (wanted - 0.5f) * 2.0f);
            }
        }
    }

    // The document repeats the version in a 4-byte cell of its own ahead of the program.
    std::vector<std::uint8_t> document (program.size() + 4, 0);
    setCell (document, 0, static_cast<std::uint32_t> (version));
    std::memcpy (document.data() + 4, program.data(), program.size());

    // The document must convert back to exactly the wanted record.
    std::vector<std::uint8_t> converted (Document::stateSize, 0);
    // The comparison is by bytes, so even a float that differs in its last bit makes the write
    // fail. The converted state also has 4 bytes ahead of its program, which are left out of the
    // comparison.
    DocumentConverter converter;
    if (! converter.convertDocument (document.data(), document.size(), converted.data())
        || std::memcmp (converted.data() + 4, record.data(), record.size()) != 0)
    {
        error = "the version " + std::to_string (version) + " document does not convert back to the source's values";
        return {};
    }
    return document;
}
} // namespace vn::documents
