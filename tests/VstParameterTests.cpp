// The host parameter list and the state chunk through the plug-in's real VST 2.4 entry point.
#include "VstHost.h"
#include "support/PluginLoader.h"

#include "core/Document.h"
#include "core/HostParameterList.h"

#include "support/HostParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
using vn::host::VstHost;

using vn::test::loadPlugin;

// Keeps the table's row order, so a name's position in the result is the host index it is compared
// with. A missing or moved row would shift every name after it.
std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    for (const auto& row : vn::test::hostParameterTable())
        names.push_back (row.name);
    return names;
}

TEST (VstParameters, AllParametersWithReadableNames)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto names = fixtureNames();
    ASSERT_EQ (names.size(), 2733u);
    ASSERT_EQ (plugin->numParameters(), 2733);
    for (int i = 0; i < plugin->numParameters(); ++i)
        ASSERT_EQ (plugin->parameterName (i), names[static_cast<std::size_t> (i)]) << i;
}

// Calls the effect's own function pointers and compares floats exactly. A continuous or
// placeholder parameter must return the very value it was given, while a stepped one returns its
// snapped value: 0.5 at index 2 comes back as 1/3.
TEST (VstParameters, HostAutomationIsStoredAndReadBack)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto& e = plugin->effect();
    e.setParameter (&e, 4, 0.3f);      // Master Volume, continuous
    e.setParameter (&e, 2, 0.5f);      // Play Mode, 3 steps: step 1
    e.setParameter (&e, 1, 0.7f);      // a placeholder keeps any value
    e.setParameter (&e, 2732, 0.99f);  // a point type, 4 steps: the top step
    EXPECT_EQ (e.getParameter (&e, 4), 0.3f);
    EXPECT_EQ (e.getParameter (&e, 2), 1.0f / 3.0f);
    EXPECT_EQ (e.getParameter (&e, 1), 0.7f);
    EXPECT_EQ (e.getParameter (&e, 2732), 1.0f);
}

TEST (VstParameters, ChunkRoundTripIsByteIdentical)
{
    // Declared outside the inner block because the first instance is gone when that block ends;
    // these bytes are all that reaches the second one.
    std::vector<std::uint8_t> saved;
    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        auto& e = plugin->effect();
        // Spreads hundredths from 0.00 to 1.00 over every eleventh parameter. Index 11 gives 407 %
        // 101 = 3, so 0.03.
        for (int i = 0; i < 2733; i += 11)
            e.setParameter (&e, i, static_cast<float> ((i * 37) % 101) / 100.0f);
        saved = plugin->getChunk (false);
        ASSERT_EQ (saved.size(), 11184u);
        std::uint32_t version = 0;
        std::memcpy (&version, saved.data(), 4);
        EXPECT_EQ (version, 12u);
        // The values lie as 4-byte floats in index order from byte 60, the last one ending at byte
        // 10992 of 11184. They are compared with what the plug-in reports, not with what was set,
        // since stepped parameters snap.
        for (int i = 0; i < 2733; ++i)
        {
            float stored = 0.0f;
            std::memcpy (&stored, saved.data() + 60 + 4 * i, 4);
            ASSERT_EQ (stored, e.getParameter (&e, i)) << i;
        }
        EXPECT_EQ (plugin->getChunk (true).size(), 11180u);
    }

    auto fresh = loadPlugin();
    ASSERT_NE (fresh, nullptr);
    auto& e = fresh->effect();
    fresh->setChunk (saved, false);
    EXPECT_EQ (fresh->getChunk (false), saved);
    EXPECT_EQ (e.getParameter (&e, 11), static_cast<float> ((11 * 37) % 101) / 100.0f);

    // A program chunk handed back changes nothing.
    auto program = fresh->getChunk (true);
    // The program chunk was taken before this change, so if loading it had an effect, parameter 4
    // would go back to its earlier value and the two bank chunks would differ.
    e.setParameter (&e, 4, 0.05f);
    const auto before = fresh->getChunk (false);
    fresh->setChunk (program, true);
    EXPECT_EQ (fresh->getChunk (false), before);
}

// A macro moved by the host moves its targets, and the host hears of every one of them (JUCE's
// wrapper drops the first notice sent while it applies the host's own change).
TEST (VstParameters, HostMovingAMacroTellsTheHostOfEveryTarget)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const int value = vn::HostParameterList::indexOf ("Macro1 Value");
    const int factors[] = { vn::HostParameterList::indexOf ("Macro1 Factor1"), vn::HostParameterList::indexOf ("Macro1 Factor2") };
    const int targets[] = { vn::HostParameterList::indexOf ("Cutoff 1"), vn::HostParameterList::indexOf ("OSC 1 Volume") };

    auto chunk = plugin->getChunk (false);
    ASSERT_EQ (chunk.size(), vn::Document::stateSize);
    // The program's bytes end the bank chunk, so the size difference is where they begin. Macro
    // 1's first two targets are consecutive 4-byte parameter indices from there.
    const auto slots = (vn::Document::stateSize - vn::Document::programSize) + vn::Document::macroTargetsOffset;
    std::memcpy (chunk.data() + slots, &targets[0], 4);
    std::memcpy (chunk.data() + slots + 4, &targets[1], 4);
    plugin->setChunk (chunk, false);

    auto& e = plugin->effect();
    // Set after the chunk, which would overwrite the factors, and before recording starts, so that
    // the notices collected come from the macro's move.
    for (int f : factors)
        e.setParameter (&e, f, 1.0f);
    plugin->recordAutomation (true);
    e.setParameter (&e, value, 0.75f);
    const auto told = plugin->takeAutomation();

    for (int i = 0; i < 2; ++i)
    {
        const float now = e.getParameter (&e, targets[i]);
        EXPECT_NE (now, 0.0f);
        // Order and additional notices do not matter, but a notice counts only if it carries the
        // value the target has now; an outdated value for the right index fails.
        const bool heard = std::any_of (told.begin(), told.end(), [&] (const auto& t) { return t.first == targets[i] && t.second == now; });
        EXPECT_TRUE (heard) << "target " << targets[i] << " moved to " << now << " without the host being told";
    }
}
} // namespace
