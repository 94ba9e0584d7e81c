// The built plug-in library driven through its real VST 2.4 entry point.
#include "RenderSession.h"
#include "VstHost.h"
#include "support/PluginLoader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
using vn::host::VstHost;

using vn::test::loadPlugin;

TEST (VstEntry, ReportsItsIdentity)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto& e = plugin->effect();

    EXPECT_EQ (plugin->effectName(), "Polyra2");
    EXPECT_EQ (plugin->vendorString(), "Vantorel");
    EXPECT_EQ (e.uniqueID, static_cast<int> (0x564e5032)); // "VNP2"
    EXPECT_EQ (e.version, 0x10000);
    EXPECT_EQ (plugin->dispatch (Vst2::effGetVendorVersion), 0x10000);
    EXPECT_EQ (e.numInputs, 0);
    EXPECT_EQ (e.numOutputs, 2);
    EXPECT_EQ (e.numPrograms, 1);
    EXPECT_TRUE (plugin->isSynth());
    EXPECT_TRUE (plugin->usesChunks());
    EXPECT_EQ (plugin->dispatch (Vst2::effCanDo, 0, 0, const_cast<char*> ("receiveVstMidiEvent")), 1);
    EXPECT_NE (plugin->dispatch (Vst2::effCanDo, 0, 0, const_cast<char*> ("sendVstMidiEvent")), 1);
}

// Hosts hand the plug-in full eight-speaker arrangements and read back the plug-in's own;
// under AddressSanitizer an undersized type shows up here as a heap overrun.
TEST (VstEntry, SpeakerArrangementCallsStayInsideTheirBlocks)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    static_assert (sizeof (Vst2::VstSpeakerArrangement) >= 8 + 8 * sizeof (Vst2::VstSpeakerProperties));

    Vst2::VstSpeakerArrangement in {}, out {};
    in.type = 0;
    in.numChannels = 0;
    out.type = 1; // stereo
    out.numChannels = 2;
    plugin->dispatch (Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t> (&in), &out);

    Vst2::VstSpeakerArrangement* gotIn = nullptr;
    Vst2::VstSpeakerArrangement* gotOut = nullptr;
    plugin->dispatch (Vst2::effGetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t> (&gotIn), &gotOut);
    ASSERT_NE (gotOut, nullptr);
    EXPECT_EQ (gotOut->numChannels, 2);

    // Read every speaker the plug-in says it has, as a host copying the arrangement would.
    auto readAll = [] (const Vst2::VstSpeakerArrangement* a) {
        std::vector<unsigned char> copy (offsetof (Vst2::VstSpeakerArrangement, speakers)
                                         + static_cast<std::size_t> (a->numChannels) * sizeof (Vst2::VstSpeakerProperties));
        std::memcpy (copy.data(), a, copy.size());
        return copy.size();
    };
    EXPECT_GT (readAll (gotOut), 0u);
    if (gotIn != nullptr)
        EXPECT_GT (readAll (gotIn), 0u);

    // A full eight-speaker arrangement from the host, then an empty one.
    Vst2::VstSpeakerArrangement eight {};
    eight.type = 0;
    eight.numChannels = 8;
    plugin->dispatch (Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t> (&in), &eight);
    plugin->dispatch (Vst2::effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t> (&in), &out);
    SUCCEED();
}

TEST (VstEntry, RendersSilenceOfTheRightLength)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    vn::render::RenderSettings settings;
    settings.sampleRate = 44100.0;
    settings.blockSize = 300;
    settings.tailSeconds = 0.5;
    const auto result = vn::render::renderPhrase (*plugin, {}, settings);

    ASSERT_EQ (result.left.size(), 22050u);
    for (std::size_t i = 0; i < result.left.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (result.left[i]) && std::isfinite (result.right[i]));
        ASSERT_EQ (result.left[i], 0.0f);
        ASSERT_EQ (result.right[i], 0.0f);
    }
}
// Hosts send and read the numbers of the VST 2.4 SDK, not names: the output pins must come back
// as one active stereo pair (the stereo flag on the pair's first pin), and the opcodes JUCE
// answers must sit under the numbers hosts send.
TEST (VstEntry, OutputPinsAreOneActiveStereoPair)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    constexpr int effGetInputProperties = 33, effGetOutputProperties = 34;
    // Hosts hand over the SDK's 128-byte record; JUCE writes up to its reserved tail.
    static_assert (sizeof (Vst2::VstPinProperties) == 128);
    constexpr int pinIsActive = 1 << 0, pinIsStereo = 1 << 1, pinUseSpeaker = 1 << 2, speakerArrStereo = 1;

    const struct { int opcode, pin; std::intptr_t answer; int flags; } pins[] = {
        { effGetOutputProperties, 0, 1, pinIsActive | pinIsStereo | pinUseSpeaker },
        { effGetOutputProperties, 1, 1, pinIsActive | pinUseSpeaker },
        { effGetOutputProperties, 2, 0, 0 },
        { effGetInputProperties, 0, 0, 0 },
    };
    for (const auto& p : pins)
    {
        Vst2::VstPinProperties properties {};
        EXPECT_EQ (plugin->dispatch (p.opcode, p.pin, 0, &properties), p.answer) << p.opcode << " pin " << p.pin;
        EXPECT_EQ (properties.flags, p.flags) << p.opcode << " pin " << p.pin;
        if (p.answer != 0)
            EXPECT_EQ (properties.arrangementType, speakerArrStereo) << "pin " << p.pin;
    }
}

TEST (VstEntry, ConstantsHaveTheirVst24Values)
{
    const struct { long long name, value; const char* what; } constants[] = {
        { Vst2::kVstPinIsActive, 1 << 0, "kVstPinIsActive" },
        { Vst2::kVstPinIsStereo, 1 << 1, "kVstPinIsStereo" },
        { Vst2::kVstPinUseSpeaker, 1 << 2, "kVstPinUseSpeaker" },
        { Vst2::audioMasterIOChanged, 13, "audioMasterIOChanged" },
        { Vst2::audioMasterGetAutomationState, 24, "audioMasterGetAutomationState" },
        { Vst2::audioMasterVendorSpecific, 35, "audioMasterVendorSpecific" },
        { Vst2::audioMasterUpdateDisplay, 42, "audioMasterUpdateDisplay" },
        { Vst2::effSetBypass, 44, "effSetBypass" },
        { Vst2::effGetTailSize, 52, "effGetTailSize" },
        { Vst2::effKeysRequired, 57, "effKeysRequired" },
        { Vst2::effGetNumMidiInputChannels, 78, "effGetNumMidiInputChannels" },
        { Vst2::effGetNumMidiOutputChannels, 79, "effGetNumMidiOutputChannels" },
        { Vst2::kSpeakerArrStereoSurround, 2, "kSpeakerArrStereoSurround" },
        { Vst2::kSpeakerArr51, 15, "kSpeakerArr51" },
        { Vst2::kSpeakerArr81Music, 27, "kSpeakerArr81Music" },
        { Vst2::kSpeakerC, 3, "kSpeakerC" },
        { Vst2::kSpeakerLfe2, 19, "kSpeakerLfe2" },
        { Vst2::kVstSmpte24fps, 0, "kVstSmpte24fps" },
        { Vst2::kVstSmpte239fps, 10, "kVstSmpte239fps" },
        { Vst2::kVstSmpte60fps, 13, "kVstSmpte60fps" },
    };
    for (const auto& c : constants)
        EXPECT_EQ (c.name, c.value) << c.what;

    // Through the entry point, by number: a synth takes all 16 MIDI channels and sends none.
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->dispatch (78), 16);
    EXPECT_EQ (plugin->dispatch (79), 0);
}
} // namespace
