// The host parameter list as the processor registers it, against a fixture of all 2,733 entries
// (tests/data/host-parameters.tsv) written out separately from the code's table.
#include "plugin/AudioProcessor.h"
#include "core/Document.h"
#include "core/HostParameterList.h"
#include "core/ProcessorParameters.h"

#include "support/HostParameterTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Compares the plugin's parameter list with an independent fixture, first as a static table and
// then as registered in a live processor. The fixture itself is checked for size and order,
// because other tests use a position in it as the host index. One processor serves the whole
// suite, and its ports are compared by name, step count, kind and address. The last test reads the
// values that program 0 leaves after start-up.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using FixtureEntry = vn::test::HostParameterRow;

// Returns a reference, so the tests share one table and do not copy it.
const std::vector<FixtureEntry>& fixture() { return vn::test::hostParameterTable(); }

TEST (HostParameterFixture, IsCompleteAndInOrder)
{
    const auto& f = fixture();
    ASSERT_EQ (f.size(), 2733u);
    int counts[4] {};
    for (std::size_t i = 0; i < f.size(); ++i)
    {
        ASSERT_EQ (f[i].index, static_cast<int> (i));
        // The kind picks one of four counters, so it must lie between 0 and 3. The expected totals
        // add up to the full list: 257 + 2262 + 19 + 195 = 2733.
        ++counts[f[i].kind];
    }
    EXPECT_EQ (counts[0], 257);
    EXPECT_EQ (counts[1], 2262);
    EXPECT_EQ (counts[2], 19);
    EXPECT_EQ (counts[3], 195);
}

TEST (HostParameterList, MatchesTheFixtureEntryForEntry)
{
    const auto& f = fixture();
    // The loop visits only fixture entries, so this size check is what catches extra entries in
    // the code's table.
    ASSERT_EQ (vn::HostParameterList::entries().size(), f.size());
    for (const auto& e : f)
    {
        const auto* entry = vn::HostParameterList::find (e.index);
        ASSERT_NE (entry, nullptr) << e.index;
        EXPECT_EQ (entry->name, e.name) << e.index;
        EXPECT_EQ (entry->steps, e.steps) << e.index;
        EXPECT_EQ (entry->kind, e.kind) << e.index;
    }
}

// Creates the processor once before the first test and deletes it after the last. Tests must only
// read from it, since a changed parameter would carry over into later ones and could upset the
// check on start-up values.
class RegisteredProcessor : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { processor = vn::createProcessor(); }
    static void TearDownTestSuite()
    {
        delete processor;
        processor = nullptr;
    }
    // Owned by the suite: set by SetUpTestSuite, deleted by TearDownTestSuite.
    static vn::AudioProcessor* processor;
};

vn::AudioProcessor* RegisteredProcessor::processor = nullptr;

// Registration order is host order: the port registered i-th carries index i, the name, step
// count and kind of entry i.
TEST_F (RegisteredProcessor, RegistersEveryEntryInHostOrder)
{
    const auto& f = fixture();
    ASSERT_EQ (processor->getNumParameters(), 2733);
    for (const auto& e : f)
    {
        const auto* port = processor->getPort (e.index);
        ASSERT_NE (port, nullptr) << e.index;
        EXPECT_EQ (port->parameterIndex, e.index);
        EXPECT_EQ (port->name.toStdString(), e.name) << e.index;
        // The name is checked twice because the port holds it and the processor also reports it by
        // index, and both must agree.
        EXPECT_EQ (processor->getParameterName (e.index).toStdString(), e.name) << e.index;
        EXPECT_EQ (port->steps, e.steps) << e.index;
        EXPECT_EQ (port->kind, e.kind) << e.index;
    }
}

// Section A: port-store members where the list names one (with the step count of their shape),
// standalone ports for placeholders, modulation amounts and the two view-state parameters.
TEST_F (RegisteredProcessor, ProcessorSectionUsesStorePortsExceptTheStandaloneOnes)
{
    auto& ports = *processor->ports;
    // The store's members lie inside the object itself, so a port belongs to it exactly when its
    // address falls within these bytes.
    const auto* first = reinterpret_cast<const char*> (&ports);
    const auto* last = first + sizeof (ports);
    for (int i = 0; i < vn::ProcessorParameters::count; ++i)
    {
        const auto& e = fixture()[static_cast<std::size_t> (i)];
        const bool standalone = e.kind == 2 || e.kind == 3 || i == 448 || i == 449;
        const auto* port = processor->getPort (i);
        const auto* p = reinterpret_cast<const char*> (port);
        EXPECT_EQ (p >= first && p < last, ! standalone) << i << " " << e.name;
        // The lookup must agree with the address test above: it gives null for just those indices
        // whose port stands alone.
        EXPECT_EQ (vn::ProcessorParameters::storePort (ports, i) == nullptr, standalone) << i;
    }
}

// The mappings that follow no rule: host order against the port store's own order.
TEST_F (RegisteredProcessor, PermutedMappingsReachTheRightMembers)
{
    auto& p = *processor->ports;
    // The indices do not simply follow the arrays: 144 and 145 reach cutoffAmount elements 0 and 2
    // of the first filter, and element 1 comes only at 151.
    const struct
    {
        int index;
        // The common base type lets one table point at members of different port types.
        const vn::PortBase<1, 1>* port;
    } cases[] = {
        { 0, &p.quality },
        { 9, &p.oscPitch[0].control },
        { 14, &p.cellWave[1] },
        { 16, &p.cellWave[2] },
        { 30, &p.cellWave[5] },
        { 31, &p.oscCrossfade[2].control },
        { 60, &p.lfoLevel[0].control },
        { 75, &p.globalLfoSpeed[0] },
        { 98, &p.filters[1].resonance.control },
        { 144, &p.filters[0].cutoffAmount[0] },
        { 145, &p.filters[0].cutoffAmount[2] },
        { 151, &p.filters[0].cutoffAmount[1] },
        { 159, &p.filters[1].cutoffAmount[1] },
        { 161, &p.filters[0].resonanceAmount[2] },
        { 174, &p.filters[1].resonanceAmount[7] },
        { 189, &p.egOscToOscFm[5] },
        { 216, &p.lfoSpeedAmount[4] },
        { 218, &p.lfoSpeedAmount[0] },
        { 222, &p.lfoSpeedAmount[8] },
        { 226, &p.lfoSpeedAmount[11] },
        { 236, &p.lfoSpeedAmount[6] },
        { 240, &p.pitchAmount[0][0] },
        { 265, &p.pitchAmount[5][2] },
        { 273, &p.fmAmount[3][0] },
        { 289, &p.fmAmount[3][2] },
        { 294, &p.volumeAmount[0][0] },
        { 320, &p.volumeAmount[6][2] },
        { 324, &p.crossfadeAmount[0][0] },
        { 325, &p.crossfadeAmount[2][0] },
        { 333, &p.crossfadeAmount[1][0] },
        { 350, &p.crossfadeAmount[7][2] },
        { 353, &p.crossfadeAmount[1][2] },
        { 368, &p.lfoLevelAmount[4] },
        { 370, &p.lfoLevelAmount[0] },
        { 378, &p.lfoLevelAmount[9] },
        { 390, &p.oscRouting[2] },
        { 392, &p.macros[0].value },
        { 401, &p.macros[1].value },
        { 427, &p.macros[3].factor[7] },
        { 450, &p.modulationMode },
    };
    // Compares addresses, not contents, so a different port with the same name and steps would
    // still fail.
    for (const auto& c : cases)
        EXPECT_EQ (processor->getPort (c.index), c.port) << c.index;
}

// Points take three entries each, X, Y and Type. The ten waves list points 1 to 20 first, so point
// p of wave w is at 453 + 60 * (w - 1) + 3 * (p - 1), which puts Wave10.20 Type at 1052. Points 21
// to 40 restart at 1053. Envelope stages then take 40 points or 120 entries each, so VolEG Decay
// begins at 1653 + 120 = 1773.
TEST_F (RegisteredProcessor, SpotChecksOfTheRuleMadeRanges)
{
    const struct
    {
        int index;
        const char* name;
        int steps;
        int kind;
    } cases[] = {
        { 1, "X (Reserved)", 0, 3 },
        { 453, "Wave1.1 X", 8192, 1 },
        { 454, "Wave1.1 Y", 0, 1 },
        { 455, "Wave1.1 Type", 4, 1 },
        { 513, "Wave2.1 X", 8192, 1 },
        { 1052, "Wave10.20 Type", 4, 1 },
        { 1053, "Wave1.21 X", 8192, 1 },
        { 1652, "Wave10.40 Type", 4, 1 },
        { 1653, "X (Reserved)", 0, 3 },
        { 1654, "VolEG Attack 1 Y", 0, 1 },
        { 1655, "X (Reserved)", 0, 3 },
        { 1656, "VolEG Attack 2 X", 8192, 1 },
        { 1773, "X (Reserved)", 0, 3 },
        { 1774, "VolEG Decay 1 Y", 0, 1 },
        { 2013, "X (Reserved)", 0, 3 },
        { 2014, "EG1 Attack 1 Y", 0, 1 },
        { 2373, "X (Reserved)", 0, 3 },
        { 2374, "EG Attack 1 Y", 0, 1 },
        { 2731, "EG Loop 40 Y", 0, 1 },
        { 2732, "EG Loop 40 Type", 4, 1 },
    };
    for (const auto& c : cases)
    {
        const auto* port = processor->getPort (c.index);
        // Ends the test on a missing port, because the lines below dereference it.
        ASSERT_NE (port, nullptr) << c.index;
        EXPECT_EQ (port->name, juce::String (c.name)) << c.index;
        EXPECT_EQ (port->steps, c.steps) << c.index;
        EXPECT_EQ (port->kind, c.kind) << c.index;
    }
}

// After start-up every parameter holds program 0's value, never the unset -1.
TEST_F (RegisteredProcessor, EveryParameterHoldsTheProgramValue)
{
    for (int i = 0; i < processor->getNumParameters(); ++i)
    {
        const float v = processor->getParameter (i);
        EXPECT_GE (v, 0.0f) << i;
        EXPECT_LE (v, 1.0f) << i;
        const float stored = processor->getDocument().getParameter (0, i);
        const int steps = processor->getPort (i)->steps;
        // A stepped parameter can hold only values on its grid, so the stored value is converted
        // to a step index and back before comparing. With 0 steps the parameter is continuous and
        // must equal the stored value exactly.
        EXPECT_EQ (v, steps > 0 ? vn::valueFromStepIndex (vn::stepIndexFromValue (stored, steps), steps) : stored) << i;
    }
    // Loading the start-up program must not count as an edit by the user.
    EXPECT_FALSE (processor->documentModified.load());
}
} // namespace

// Restores the warning state saved by the matching macro at the top, so the two must stay paired.
JUCE_END_IGNORE_WARNINGS_GCC_LIKE
