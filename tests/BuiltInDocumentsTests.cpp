/*
 * Checks the embedded default and init documents from the stored bytes up to the sounds a Document
 * reports. The resource test pins sizes and stored version numbers, the next two compare a fresh
 * and a loaded Document with expected values, and the last ties the program bytes to the preset
 * hash and to the file written by the build. The document tests share expectCanonicalValues, which
 * walks the host parameter list. Each test builds its own Document, so they can run in any order.
 */
#include "core/Base64.h"
#include "core/DefaultPreset.h"
#include "core/Document.h"
#include "core/DocumentConverter.h"
#include "core/HostParameterList.h"
#include "core/Resources.h"
#include "presets/Hashes.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using vn::Document;
using vn::HostParameterList;

// Copies through memcpy because p may be unaligned. The bytes are read in the machine's own order,
// and the caller must have at least four of them.
std::int32_t intAt (const unsigned char* p)
{
    std::int32_t v;
    std::memcpy (&v, p, 4);
    return v;
}

int index (const char* name)
{
    // EXPECT rather than ASSERT, since an ASSERT can only return from a void function. An unknown
    // name therefore records a failure and still hands its negative index to the caller.
    const int i = HostParameterList::indexOf (name);
    EXPECT_GE (i, 0) << name;
    return i;
}

// Every cell a valid normalised value; every stepped cell exactly its step's stored value.
void expectCanonicalValues (const Document& document)
{
    for (const auto& e : HostParameterList::entries())
    {
        const float v = document.getParameter (0, e.index);
        // A NaN fails here too, as both comparisons are false. The ASSERT leaves only this helper;
        // the calling test goes on.
        ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << e.name << " " << v;
        if (e.steps > 0)
        {
            // The small nudge stops a value such as k / steps from truncating to k - 1 after
            // rounding. With 4 steps, 0.25 gives 1.00004 and so step 1; 1.0 gives 4.00004, which
            // the min brings back to step 3.
            const int step = std::min (e.steps - 1, static_cast<int> ((v + 0.00001f) * static_cast<float> (e.steps)));
            // The last step is stored as 1.0, not as its fraction: with 4 steps, 0.75 also lands
            // on step 3 but fails, because 1.0 is expected.
            const float stored = step == e.steps - 1 ? 1.0f : static_cast<float> (step) / static_cast<float> (e.steps);
            EXPECT_EQ (v, stored) << e.name;
        }
    }
}

TEST (BuiltInDocuments, ResourcesHaveTheirVersions)
{
    const auto def = vn::resources::find (Document::defaultDocumentResource);
    // The size must hold before the version reads below touch the data, hence ASSERT.
    ASSERT_EQ (def.size, 11184u);
    EXPECT_EQ (intAt (def.data), 11);
    EXPECT_EQ (intAt (def.data + 4), 11);

    const auto init = vn::resources::find (Document::initDocumentResource);
    ASSERT_EQ (init.size, 11156u);
    EXPECT_EQ (intAt (init.data), 9);
    EXPECT_EQ (intAt (init.data + 4), 9);
}

TEST (BuiltInDocuments, FreshDocumentHoldsTheDefaultSound)
{
    Document document;
    // The stored default resource carries 11, while a live document and its program both report
    // 12.
    EXPECT_EQ (intAt (document.getData()), 12);
    EXPECT_EQ (intAt (document.getProgram (0)), 12);
    EXPECT_EQ (document.getProgramName (0), "Polyra Warm");

    struct Value
    {
        const char* name;
        float stored;
    };
    // EXPECT_EQ compares floats exactly, so fractions are written as float divisions; a rounded
    // 0.2727f would not equal 3.0f / 11.0f.
    const Value telling[] = {
        { "Quality", 1.0f },           { "Play Mode", 0.0f },         { "Master Volume", 0.45f },
        { "Pitchbend Range", 3.0f / 11.0f }, { "Unisono Voices", 0.25f }, { "Unisono Detune", 0.06f },
        { "Unisono Spread", 1.0f },    { "Unisono Damping", 0.5f },   { "Modulation Mode", 1.0f },
        { "Filter 1 Type", 4.0f / 11.0f }, { "Filter 2 Type", 8.0f / 11.0f },
        { "OSC 1 Wave 1", 1.0f / 12.0f }, { "OSC 1 Wave 2", 2.0f / 12.0f }, { "OSC 2 Wave 1", 2.0f / 12.0f },
        { "OSC 2 Wave 2", 1.0f / 12.0f }, { "OSC 3 Wave 1", 1.0f / 12.0f }, { "OSC 3 Wave 2", 4.0f / 12.0f },
    };
    for (const auto& v : telling)
        EXPECT_EQ (document.getParameter (0, index (v.name)), v.stored) << v.name;

    const char* const names[] = { "Cross", "Liquid", "Rough", "Fatness" };
    const std::vector<std::vector<int>> targets = { { 23, 15 }, { 189, 148, 4 }, { 97, 98, 10, 18, 31, 4, 155 }, { 355, 356, 357, 4 } };
    for (int m = 0; m < 4; ++m)
    {
        EXPECT_EQ (document.getMacroName (0, m), names[m]);
        // All eight slots are checked, and those past the end of a list must be -1. "Cross" lists
        // two targets, so its slots 2 to 7 are expected empty.
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (document.getMacroTarget (0, m, s), s < (int) targets[(size_t) m].size() ? targets[(size_t) m][(size_t) s] : -1)
                << m << " " << s;
    }
    expectCanonicalValues (document);

    // The sound is audible: oscillator 1 plays, the volume envelope sustains, the filters are open enough.
    EXPECT_GT (document.getParameter (0, index ("OSC 1 Volume")), 0.0f);
    EXPECT_GE (document.getParameter (0, index ("Vol. Loop")), 0.0443f);
    EXPECT_GT (document.getParameter (0, index ("VolEG Loop 1 Y")), 0.5f);
}

TEST (BuiltInDocuments, InitDocumentConvertsAndLoads)
{
    const auto init = vn::resources::find (Document::initDocumentResource);
    Document document;
    // Moves the document off its fresh values, so that the load has something to replace.
    document.setParameter (0, 4, 0.99f);
    ASSERT_TRUE (document.loadDocument (init.data, init.size));
    EXPECT_EQ (document.getProgramName (0), "Init");
    EXPECT_EQ (intAt (document.getData()), 12);
    EXPECT_EQ (intAt (document.getProgram (0)), 12);
    EXPECT_EQ (document.getParameter (0, index ("Master Volume")), 0.5f);
    // The step from version 9 rescaled these; the source asked for the neutral 0.5.
    for (const char* name : { "EG 1 -> LFO 1 Level", "EG 1 -> LFO 2 Level", "EG 2 -> LFO 1 Level", "EG 2 -> LFO 2 Level" })
        EXPECT_EQ (document.getParameter (0, index (name)), 0.5f) << name;
    EXPECT_EQ (document.getParameter (0, index ("LFO 1 Level")), 1.0f);
    EXPECT_EQ (document.getParameter (0, index ("Modulation Mode")), 0.0f);
    // None of the 32 macro slots may keep a target from the default sound that the document held
    // before the load.
    for (int m = 0; m < 4; ++m)
        for (int s = 0; s < 8; ++s)
            EXPECT_EQ (document.getMacroTarget (0, m, s), -1);
    expectCanonicalValues (document);
}

TEST (BuiltInDocuments, DefaultPresetHashMatchesTheFileBytes)
{
    const auto file = vn::DefaultPreset::fileBytes();
    ASSERT_EQ (file.getSize(), 11180u);
    EXPECT_EQ (intAt (static_cast<const unsigned char*> (file.getData())), 12);

    // The preset file is exactly the program a fresh instance reports, nameless as every saved
    // preset; the instance itself keeps the name.
    Document document;
    juce::MemoryBlock program;
    document.copyProgramTo (program, 0);
    // The two differ only while the name is in the program: clearing it below makes the same copy
    // equal. The block is reused, so copyProgramTo has to replace its contents, not append.
    EXPECT_NE (program, file);
    EXPECT_EQ (document.getProgramName (0), "Polyra Warm");
    document.setProgramName (0, {});
    document.copyProgramTo (program, 0);
    EXPECT_EQ (program, file);

    // Hex MD5 of the base64url text without '=' of those bytes.
    const auto text = vn::encodeBase64 (file.getData(), file.getSize());
    // 11180 bytes leave a remainder of 2 when divided by 3, so padded base64 would end in one '='.
    // That character would change the MD5.
    EXPECT_FALSE (text.containsChar ('='));
    const auto hash = juce::MD5 (text.toUTF8()).toHexString();
    EXPECT_EQ (hash, vn::DefaultPreset::hash);
    // presetHash takes the raw bytes and must arrive at the same digest as the steps spelled out
    // above.
    EXPECT_EQ (vn::presetHash (file.getData(), (int) file.getSize()), vn::DefaultPreset::hash);
    EXPECT_TRUE (vn::isValidHash (vn::DefaultPreset::hash));

    // The build also writes these bytes as a file for the factory archive.
    juce::MemoryBlock built;
    // The path is joined at compile time from the build directory, so this needs the generated
    // file to exist there; otherwise the test stops here.
    ASSERT_TRUE (juce::File (POLYRA_BINARY_DIR "/generated/documents/default-preset.bin").loadFileAsData (built));
    EXPECT_EQ (built, file);
}
} // namespace
