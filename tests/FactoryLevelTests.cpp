// The factory presets as a user first hears them: each one loaded from the built-in archive
// into the plug-in and played on the demo phrase. None carries a DC offset, all sit at about
// the level of the default sound, and "Init" starts its notes without a click.
#include "RenderSession.h"
#include "VstHost.h"
#include "support/PluginLoader.h"

#include "core/Document.h"
#include "core/Resources.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using vn::render::RenderResult;
using vn::render::RenderSettings;

constexpr std::size_t programRecordSize = 11180;

struct FactoryPreset
{
    std::string name;
    std::vector<std::uint8_t> record;
};

// Every program record of the built-in archive (the other files are pictures and the database).
std::vector<FactoryPreset> factoryPresets()
{
    std::vector<FactoryPreset> presets;
    const auto blob = vn::resources::find ("factory.zip");
    juce::MemoryInputStream in (blob.data, blob.size, false);
    juce::ZipFile zip (in);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        if (! zip.getEntry (i)->filename.endsWith (".dat"))
            continue;
        std::unique_ptr<juce::InputStream> stream (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        if (stream == nullptr || stream->readIntoMemoryBlock (bytes) != programRecordSize)
            continue;
        FactoryPreset p;
        p.record.assign (static_cast<const std::uint8_t*> (bytes.getData()), static_cast<const std::uint8_t*> (bytes.getData()) + bytes.getSize());
        // The records are nameless (the catalogue holds the names): the store path tells them apart.
        p.name = zip.getEntry (i)->filename.fromLastOccurrenceOf ("/", false, false).toStdString();
        presets.push_back (std::move (p));
    }
    std::sort (presets.begin(), presets.end(), [] (const auto& a, const auto& b) { return a.name < b.name; });
    return presets;
}

struct Measure
{
    double rmsDb = -200.0; // both channels together
    double dcDb = -200.0;  // the larger of the two channels' means
};

double decibels (double x) { return 20.0 * std::log10 (std::max (x, 1e-10)); }

Measure measure (const RenderResult& r)
{
    double sum = 0.0, power = 0.0, meanLeft = 0.0, meanRight = 0.0;
    for (std::size_t i = 0; i < r.left.size(); ++i)
    {
        power += static_cast<double> (r.left[i]) * r.left[i] + static_cast<double> (r.right[i]) * r.right[i];
        meanLeft += r.left[i];
        meanRight += r.right[i];
        sum += 2.0;
    }
    const auto n = static_cast<double> (std::max<std::size_t> (1, r.left.size()));
    return { decibels (std::sqrt (power / std::max (1.0, sum))), decibels (std::max (std::abs (meanLeft), std::abs (meanRight)) / n) };
}

RenderResult playDemo (vn::host::VstHost& plugin)
{
    RenderSettings settings;
    settings.sampleRate = 48000.0;
    settings.blockSize = 512;
    settings.tailSeconds = 1.0;
    return vn::render::renderPhrase (plugin, vn::render::demoPhrase(), settings);
}

TEST (FactoryLevels, NoDcOffsetAndEveryPresetNearTheDefaultSoundsLevel)
{
    const auto presets = factoryPresets();
    ASSERT_GE (presets.size(), 27u);

    auto fresh = vn::test::loadPlugin();
    ASSERT_NE (fresh, nullptr);
    const auto reference = measure (playDemo (*fresh));

    std::string table = "preset file                            RMS dBFS  vs default  DC dBFS\n";
    for (const auto& p : presets)
    {
        auto plugin = vn::test::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        // A whole state (document version 12, then the record): the plug-in restores only those.
        std::vector<std::uint8_t> state { 12, 0, 0, 0 };
        state.insert (state.end(), p.record.begin(), p.record.end());
        plugin->setChunk (state, false);
        ASSERT_EQ (plugin->getChunk (false), state) << p.name;
        const auto m = measure (playDemo (*plugin));
        char line[160];
        std::snprintf (line, sizeof (line), "%-38s %8.1f  %+10.1f  %7.1f\n", p.name.c_str(), m.rmsDb, m.rmsDb - reference.rmsDb, m.dcDb);
        table += line;
        EXPECT_LE (m.dcDb, -60.0) << p.name;
        EXPECT_NEAR (m.rmsDb, reference.rmsDb, 6.0) << p.name;
    }
    std::printf ("%s", table.c_str());
}
// "Init" plays a bare saw, which starts at its peak: the volume envelope's attack of a few
// milliseconds takes it up from silence rather than in one step.
TEST (FactoryLevels, InitStartsItsNotesWithoutAClick)
{
    const auto init = vn::resources::find (vn::Document::initDocumentResource);
    ASSERT_GT (init.size, 0u);
    auto plugin = vn::test::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->setChunk (std::vector<std::uint8_t> (init.data, init.data + init.size), false);

    const double rate = 48000.0;
    const auto r = vn::render::renderPhrase (*plugin, { { 0.01, { 0x90, 60, 127 } }, { 0.5, { 0x80, 60, 0 } } },
                                             RenderSettings { rate, 512, 0.1 });
    const auto onset = static_cast<std::size_t> (0.01 * rate);
    float peak = 0.0f, early = 0.0f;
    for (std::size_t i = onset; i < r.left.size(); ++i)
    {
        const float a = std::max (std::abs (r.left[i]), std::abs (r.right[i]));
        peak = std::max (peak, a);
        if (i < onset + static_cast<std::size_t> (0.0005 * rate))
            early = std::max (early, a);
    }
    ASSERT_GT (peak, 0.05f);
    EXPECT_LT (early, 0.25f * peak) << "the first half millisecond of the note";
}
} // namespace
