/*
 * Holds the plug-in state as one little-endian byte image and reads or writes fields in place at
 * fixed offsets. The accessors go through getProgram, which turns a program index into a record
 * pointer or null, and then check their own indices. Numbers pass through readWord and writeWord,
 * names through readName and writeName. Loading is left to DocumentConverter, which writes the
 * upgraded result straight into the image.
 */
#include "core/Document.h"

#include "core/DocumentConverter.h"
#include "core/Resources.h"

#include <cstring>
#include <string>

namespace vn
{
namespace
{
std::uint32_t readWord (const std::uint8_t* p) noexcept
{
    // Assembling the word from single bytes gives the same result on hosts of either byte order
    // and needs no alignment.
    return static_cast<std::uint32_t> (p[0]) | (static_cast<std::uint32_t> (p[1]) << 8)
           | (static_cast<std::uint32_t> (p[2]) << 16) | (static_cast<std::uint32_t> (p[3]) << 24);
}

void writeWord (std::uint8_t* p, std::uint32_t w) noexcept
{
    p[0] = static_cast<std::uint8_t> (w);
    p[1] = static_cast<std::uint8_t> (w >> 8);
    p[2] = static_cast<std::uint8_t> (w >> 16);
    p[3] = static_cast<std::uint8_t> (w >> 24);
}

// UTF-8 of one code point; invalid code points become U+FFFD.
int encodeUtf8 (juce::juce_wchar c, std::uint8_t* out) noexcept
{
    // Surrogates and values above U+10FFFF have no UTF-8 form, so they are replaced before a
    // length is chosen. U+20AC falls in the three-byte range and becomes E2 82 AC.
    auto u = static_cast<std::uint32_t> (c);
    if (u > 0x10ffff || (u >= 0xd800 && u <= 0xdfff))
        u = 0xfffd;
    if (u < 0x80)
    {
        out[0] = static_cast<std::uint8_t> (u);
        return 1;
    }
    if (u < 0x800)
    {
        out[0] = static_cast<std::uint8_t> (0xc0 | (u >> 6));
        out[1] = static_cast<std::uint8_t> (0x80 | (u & 0x3f));
        return 2;
    }
    if (u < 0x10000)
    {
        out[0] = static_cast<std::uint8_t> (0xe0 | (u >> 12));
        out[1] = static_cast<std::uint8_t> (0x80 | ((u >> 6) & 0x3f));
        out[2] = static_cast<std::uint8_t> (0x80 | (u & 0x3f));
        return 3;
    }
    out[0] = static_cast<std::uint8_t> (0xf0 | (u >> 18));
    out[1] = static_cast<std::uint8_t> (0x80 | ((u >> 12) & 0x3f));
    out[2] = static_cast<std::uint8_t> (0x80 | ((u >> 6) & 0x3f));
    out[3] = static_cast<std::uint8_t> (0x80 | (u & 0x3f));
    return 4;
}

// Length of the well-formed UTF-8 sequence at p (at most n bytes available), or 0.
int validSequenceLength (const std::uint8_t* p, std::size_t n) noexcept
{
    const auto b0 = p[0];
    if (b0 < 0x80)
        return 1;
    int length = 0;
    // Just the second byte has a range that depends on the first; later bytes are checked against
    // the plain 80 to BF range.
    std::uint8_t lo = 0x80, hi = 0xbf; // allowed range of the second byte
    if (b0 >= 0xc2 && b0 <= 0xdf)
        length = 2;
    else if (b0 >= 0xe0 && b0 <= 0xef)
    {
        length = 3;
        if (b0 == 0xe0)
            lo = 0xa0; // no overlong forms
        else if (b0 == 0xed)
            hi = 0x9f; // no surrogates
    }
    else if (b0 >= 0xf0 && b0 <= 0xf4)
    {
        length = 4;
        if (b0 == 0xf0)
            lo = 0x90;
        else if (b0 == 0xf4)
            hi = 0x8f; // nothing above U+10FFFF
    }
    else
        return 0;

    // The length test comes first, so p[1] is not read when the sequence is cut off by the end of
    // the field.
    if (static_cast<std::size_t> (length) > n || p[1] < lo || p[1] > hi)
        return 0;
    for (int i = 2; i < length; ++i)
        if ((p[i] & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

Document::Document()
{
    std::memset (data, 0, sizeof (data));
    // The image starts with the document version; the program record with its own version follows
    // at byte 4.
    writeWord (data, static_cast<std::uint32_t> (version));
    // Keeps the chunk a valid version-12 document even without the built-in resource.
    writeWord (data + 4, static_cast<std::uint32_t> (version));

    const auto builtIn = resources::find (defaultDocumentResource);
    // A failed conversion leaves the image as prepared above, because the converter writes to its
    // target only in its last step.
    if (! builtIn.isEmpty())
        loadDocument (builtIn.data, builtIn.size);
}

std::uint8_t* Document::getProgram (int programIndex) noexcept { return programIndex == 0 ? data + 4 : nullptr; }

const std::uint8_t* Document::getProgram (int programIndex) const noexcept
{
    return programIndex == 0 ? data + 4 : nullptr;
}

float Document::getParameter (int programIndex, int parameterIndex) const noexcept
{
    const auto* program = getProgram (programIndex);
    if (program == nullptr || parameterIndex < 0 || parameterIndex >= numParameters)
        return 0.0f;
    // Parameter 10 is at byte 56 + 40 = 96 of the record. The last one, 2732, is at 10984 and ends
    // where the macro names begin.
    const auto w = readWord (program + parameterOffset + 4 * static_cast<std::size_t> (parameterIndex));
    float f;
    std::memcpy (&f, &w, 4);
    return f;
}

void Document::setParameter (int programIndex, int parameterIndex, float value) noexcept
{
    auto* program = getProgram (programIndex);
    if (program == nullptr || parameterIndex < 0 || parameterIndex >= numParameters)
        return;
    std::uint32_t w;
    // The bits are copied unchanged, so a NaN or an out-of-range value is stored as it is.
    std::memcpy (&w, &value, 4);
    writeWord (program + parameterOffset + 4 * static_cast<std::size_t> (parameterIndex), w);
}

void Document::writeName (std::uint8_t* field, std::size_t fieldSize, const juce::String& text)
{
    std::memset (field, 0, fieldSize);
    // Without this return, fieldSize - 1 below would wrap around to a huge limit.
    if (fieldSize == 0)
        return;
    std::size_t used = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        std::uint8_t bytes[4];
        const auto n = static_cast<std::size_t> (encodeUtf8 (*p, bytes));
        // A 16-byte field takes 15 bytes of text. After 14 ASCII letters a two-byte character
        // would need 16, so the text stops at 14 and no later, shorter character is tried.
        if (used + n > fieldSize - 1)
            break; // a character that does not fit ends the text
        std::memcpy (field + used, bytes, n);
        used += n;
    }
}

juce::String Document::readName (const std::uint8_t* field, std::size_t fieldSize)
{
    std::size_t end = 0;
    // The search is bounded by the field, so a name that fills it without a NUL is still read
    // correctly.
    while (end < fieldSize && field[end] != 0)
        ++end;

    std::string utf8;
    utf8.reserve (end);
    for (std::size_t i = 0; i < end;)
    {
        const int n = validSequenceLength (field + i, end - i);
        if (n == 0)
        {
            // One bad byte gives one replacement character and decoding resumes at the next byte,
            // so a damaged sequence can yield several of them but the valid text after it
            // survives.
            utf8 += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        utf8.append (reinterpret_cast<const char*> (field + i), static_cast<std::size_t> (n));
        i += static_cast<std::size_t> (n);
    }
    return juce::String::fromUTF8 (utf8.data(), static_cast<int> (utf8.size()));
}

void Document::setProgramName (int programIndex, const juce::String& name)
{
    if (auto* program = getProgram (programIndex))
        writeName (program + nameOffset, nameSize, name);
}

juce::String Document::getProgramName (int programIndex) const
{
    const auto* program = getProgram (programIndex);
    return program == nullptr ? juce::String() : readName (program + nameOffset, nameSize);
}

void Document::setMacroName (int programIndex, int macro, const juce::String& name)
{
    auto* program = getProgram (programIndex);
    if (program == nullptr || macro < 0 || macro >= numMacros)
        return;
    writeName (program + macroNamesOffset + macroNameSize * static_cast<std::size_t> (macro), macroNameSize, name);
}

juce::String Document::getMacroName (int programIndex, int macro) const
{
    const auto* program = getProgram (programIndex);
    if (program == nullptr || macro < 0 || macro >= numMacros)
        return {};
    return readName (program + macroNamesOffset + macroNameSize * static_cast<std::size_t> (macro), macroNameSize);
}

int Document::getMacroTarget (int programIndex, int macro, int slot) const noexcept
{
    const auto* program = getProgram (programIndex);
    if (program == nullptr || macro < 0 || macro >= numMacros || slot < 0 || slot >= numMacroSlots)
        return -1;
    // The table is stored macro by macro: macro 2, slot 3 is entry 8 * 2 + 3 = 19, at byte 11052 +
    // 76 = 11128.
    const auto t = static_cast<std::int32_t> (
        readWord (program + macroTargetsOffset + 4 * static_cast<std::size_t> (numMacroSlots * macro + slot)));
    // A stored index outside the parameter list reads as an empty slot, so callers need to handle
    // just -1.
    return t >= 0 && t < numParameters ? t : -1;
}

void Document::setMacroTarget (int programIndex, int macro, int slot, int parameterIndex) noexcept
{
    auto* program = getProgram (programIndex);
    if (program == nullptr || macro < 0 || macro >= numMacros || slot < 0 || slot >= numMacroSlots)
        return;
    // Unlike a bad macro or slot, a bad parameter index is not ignored: it empties the slot.
    if (parameterIndex < 0 || parameterIndex >= numParameters)
        parameterIndex = -1;
    writeWord (program + macroTargetsOffset + 4 * static_cast<std::size_t> (numMacroSlots * macro + slot),
               static_cast<std::uint32_t> (parameterIndex));
}

void Document::copyStateTo (juce::MemoryBlock& block) const
{
    block.setSize (stateSize);
    block.copyFrom (data, 0, stateSize);
}

void Document::copyProgramTo (juce::MemoryBlock& block, int programIndex) const
{
    const auto* program = getProgram (programIndex);
    // The block gets its full size even for a missing program, whose content is then all zeros.
    block.setSize (programSize);
    if (program == nullptr)
        block.fillWith (0);
    else
        block.copyFrom (program, 0, programSize);
}

bool Document::loadProgram (const void* source, std::size_t length, int programIndex)
{
    auto* program = getProgram (programIndex);
    if (program == nullptr)
        return false;
    DocumentConverter converter;
    // The target is the live record inside the image, so the document version in front of it stays
    // as it was.
    return converter.convertProgram (source, length, program, version);
}

bool Document::loadDocument (const void* source, std::size_t length)
{
    DocumentConverter converter;
    return converter.convertDocument (source, length, data);
}
} // namespace vn
