#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace vn
{
// The plug-in's saved state: document version 12 followed by one program record. The record
// alone is also the preset file. All numbers little-endian.
//
// Program record (11,180 bytes):
//   0      int32 program version (12)
//   4      name, 50 bytes: UTF-8, NUL-terminated and NUL-padded, at most 49 bytes of text
//   54     2 zero bytes
//   56     2,733 float32 host parameter values, parameter i at 56 + 4 i
//   10988  four macro names of 16 bytes (at most 15 bytes of text each)
//   11052  macro target table, 4 x 8 int32 host parameter indices, -1 for an empty slot
class Document
{
public:
    static constexpr int version = 12;
    static constexpr std::size_t programSize = 11180;
    static constexpr std::size_t stateSize = 11184;
    static constexpr std::size_t nameOffset = 4;
    static constexpr std::size_t nameSize = 50;
    static constexpr std::size_t parameterOffset = 56;
    static constexpr int numParameters = 2733;
    static constexpr int numMacros = 4;
    static constexpr int numMacroSlots = 8;
    static constexpr std::size_t macroNamesOffset = 10988;
    static constexpr std::size_t macroNameSize = 16;
    static constexpr std::size_t macroTargetsOffset = 11052;

    // Names of the built-in documents among the resources.
    static constexpr const char* defaultDocumentResource = "default-document";
    static constexpr const char* initDocumentResource = "init-document";

    // Zeroed, version 12, then the built-in default document converted in.
    Document();
    virtual ~Document() = default;

    // The program record; only program 0 exists (nullptr for any other index).
    std::uint8_t* getProgram (int programIndex) noexcept;
    const std::uint8_t* getProgram (int programIndex) const noexcept;

    // The whole chunk (stateSize bytes).
    const std::uint8_t* getData() const noexcept { return data; }

    // A parameter's stored value; 0 for an index out of range (writes to one are ignored).
    float getParameter (int programIndex, int parameterIndex) const noexcept;
    void setParameter (int programIndex, int parameterIndex, float value) noexcept;

    void setProgramName (int programIndex, const juce::String& name);
    juce::String getProgramName (int programIndex) const;

    // Macro names and targets of a program (macro and slot from 0). Out-of-range macros or
    // slots read as "" and -1 and are not written.
    void setMacroName (int programIndex, int macro, const juce::String& name);
    juce::String getMacroName (int programIndex, int macro) const;
    int getMacroTarget (int programIndex, int macro, int slot) const noexcept;
    void setMacroTarget (int programIndex, int macro, int slot, int parameterIndex) noexcept;

    // Resize block to exactly stateSize / programSize bytes and copy into it.
    void copyStateTo (juce::MemoryBlock& block) const;
    void copyProgramTo (juce::MemoryBlock& block, int programIndex) const;

    // Convert a program record / a whole document of any supported version in. On failure
    // (newer or unknown version, too few bytes) nothing changes and false is returned.
    bool loadProgram (const void* source, std::size_t length, int programIndex);
    bool loadDocument (const void* source, std::size_t length);

    // Writes text into a zero-filled field of fieldSize bytes: whole UTF-8 characters while
    // they fit in fieldSize - 1 bytes, then a NUL.
    static void writeName (std::uint8_t* field, std::size_t fieldSize, const juce::String& text);
    // The text before the first NUL within fieldSize bytes; invalid UTF-8 bytes become U+FFFD.
    static juce::String readName (const std::uint8_t* field, std::size_t fieldSize);

private:
    alignas (4) std::uint8_t data[stateSize];

    JUCE_DECLARE_NON_COPYABLE (Document)
};
} // namespace vn
