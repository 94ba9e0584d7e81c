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
} // namespace
