// The browser page in a host: the plug-in opened through its VST 2.4 entry point with its editor
// in an X window, its factory library in the test's home. The page is reached by a click on the
// browser button and lists the factory presets; a double click on a row loads that preset into
// the sound, tells the host of every parameter and names the program. Needs an X display.
#include "RenderSession.h"
#include "presets/Files.h"
#include "PresetTestSupport.h"
#include "support/PluginLoader.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <chrono>
#include <map>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
using vn::host::MidiMessageAt;
using vn::host::VstHost;

bool haveDisplay() { return std::getenv ("DISPLAY") != nullptr; }

void idleFor (VstHost& plugin, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 40)
    {
        plugin.idleEditor();
        std::this_thread::sleep_for (std::chrono::milliseconds (40));
    }
}

// Rows lie at y 68 + 24 i; the names start at x 47.
constexpr int rowTop = 68, rowHeight = 24, nameX = 47;
// The macro target table of a program record: 4 macros by 8 slots of int32, -1 for none.
constexpr int macroTargetsOffset = 11052;

// How many pixels of the area are light text on the dark page.
int lightPixels (const std::vector<std::uint32_t>& pixels, int width, int x0, int y0, int w, int h)
{
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
        {
            const auto p = pixels[(size_t) y * (size_t) width + (size_t) x];
            const int grey = (int) (((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff)) / 3;
            n += grey > 150 ? 1 : 0;
        }
    return n;
}

std::vector<std::vector<std::string>> approvedFactoryPresets()
{
    return vn::test::RawDb (vn::test::databaseFile()).rows ("SELECT hash, name FROM presets_4 WHERE verified = 1;");
}

// The plug-in with its editor open on the browser page.
struct BrowserInHost : testing::Test
{
    std::unique_ptr<VstHost> plugin;

    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no X display";
        vn::test::useTemporaryHome();
        plugin = vn::test::loadPlugin();
        ASSERT_NE (plugin, nullptr);
        std::string error;
        ASSERT_TRUE (plugin->openEditor (error)) << error;
        idleFor (*plugin, 400);
        plugin->clickEditor (11 + 31, 5 + 8);  // the browser button
        // Until the rows show (a sanitizer build or a loaded machine is slow to paint them).
        for (int i = 0; i < 250 && ! rowsShown(); ++i)
            idleFor (*plugin, 40);
        ASSERT_TRUE (rowsShown());
    }

    bool rowsShown()
    {
        int width = 0, height = 0;
        const auto pixels = plugin->captureEditor (width, height);
        return width == 975 && height == 728 && lightPixels (pixels, width, nameX, rowTop + 5, 150, 13) > 40;
    }

    std::string programName()
    {
        char text[64] = {};
        plugin->dispatch (Vst2::effGetProgramName, 0, 0, text);
        return text;
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->closeEditor();
    }
};

// The snapshot of polyra-render --page browser.
TEST (BrowserSnapshot, ShowsTheBrowserPageListingTheFactoryPresets)
{
    if (! haveDisplay())
        GTEST_SKIP() << "no X display";
    auto plugin = vn::test::loadPlugin();
    ASSERT_NE (plugin, nullptr);
    const auto presets = approvedFactoryPresets();
    ASSERT_GE (presets.size(), 26u) << "the factory library fills the first page";

    const auto file = juce::File (vn::test::makeTemporaryFolder ("snapshot")).getChildFile ("browser.png");
    std::string error;
    ASSERT_TRUE (vn::render::writeEditorSnapshot (*plugin, file.getFullPathName().toStdString(), 500, error, true)) << error;
    const auto image = juce::ImageFileFormat::loadFrom (file);
    ASSERT_EQ (image.getWidth(), 975);
    ASSERT_EQ (image.getHeight(), 728);
    std::vector<std::uint32_t> pixels ((size_t) (975 * 728));
    for (int y = 0; y < 728; ++y)
        for (int x = 0; x < 975; ++x)
            pixels[(size_t) (y * 975 + x)] = image.getPixelAt (x, y).getARGB();

    // Every row shows a name (the synth page has knobs and menus there), and the page line.
    for (int i = 0; i < 26; ++i)
        EXPECT_GT (lightPixels (pixels, 975, nameX, rowTop + rowHeight * i + 5, 150, 13), 40) << "row " << i;
    EXPECT_GT (lightPixels (pixels, 975, 92, 699, 60, 12), 20);
}

TEST_F (BrowserInHost, ADoubleClickOnARowLoadsItsPresetAndTellsTheHostOfEveryParameter)
{
    const auto presets = approvedFactoryPresets();
    ASSERT_GE (presets.size(), 4u);
    const int row = 3;
    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (vn::Files().getPathForHash (presets[(size_t) row][0])).loadFileAsData (file));
    ASSERT_EQ (file.getSize(), 11180u);
    // Each assigned macro target is told once more, as its macro takes the loaded value.
    int assignedTargets = 0;
    for (int slot = 0; slot < 32; ++slot)
    {
        std::int32_t target = 0;
        std::memcpy (&target, static_cast<const char*> (file.getData()) + macroTargetsOffset + 4 * slot, 4);
        assignedTargets += target != -1 ? 1 : 0;
    }
    const auto& name = presets[(size_t) row][1];

    plugin->recordAutomation (true);
    plugin->clickEditor (nameX + 60, rowTop + rowHeight * row + 12, 2);
    for (int i = 0; i < 250 && programName() != name; ++i)
        idleFor (*plugin, 40);
    idleFor (*plugin, 200);
    plugin->recordAutomation (false);

    const auto automation = plugin->takeAutomation();
    EXPECT_EQ (plugin->numParameters(), 2733);
    EXPECT_EQ ((int) automation.size(), plugin->numParameters() + assignedTargets);
    std::map<int, float> told;
    for (const auto& [index, value] : automation)
        told[index] = value;
    EXPECT_EQ ((int) told.size(), plugin->numParameters()) << "every parameter";
    for (const auto& [index, value] : told)
        if (value != plugin->getParameter (index))
        {
            ADD_FAILURE() << "parameter " << index << " told " << value << ", holds " << plugin->getParameter (index);
            break;
        }

    EXPECT_EQ (programName(), name);

    // The program's record is the store file's, but for the name field.
    auto record = plugin->getChunk (true);
    ASSERT_EQ (record.size(), file.getSize());
    std::vector<std::uint8_t> stored (static_cast<const std::uint8_t*> (file.getData()),
                                      static_cast<const std::uint8_t*> (file.getData()) + file.getSize());
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (record.data() + 4)), name);
    std::memset (record.data() + 4, 0, 50);
    std::memset (stored.data() + 4, 0, 50);
    EXPECT_EQ (record, stored);

    // It sounds as a fresh instance given the same state.
    auto fresh = vn::test::loadPlugin();
    ASSERT_NE (fresh, nullptr);
    fresh->setChunk (plugin->getChunk (false), false);
    std::vector<std::vector<float>> outputs;
    for (auto* instance : { plugin.get(), fresh.get() })
    {
        instance->start (48000.0, 512);
        std::vector<float> left (512), right (512), all;
        const std::vector<MidiMessageAt> on { { 0, { 0x90, 57, 100 } }, { 100, { 0x90, 64, 90 } } };
        const std::vector<MidiMessageAt> off { { 0, { 0x80, 57, 0 } }, { 0, { 0x80, 64, 0 } } };
        for (int block = 0; block < 60; ++block)
        {
            instance->process (block == 0 ? on : block == 40 ? off : std::vector<MidiMessageAt> {}, left.data(), right.data(), 512);
            all.insert (all.end(), left.begin(), left.end());
            all.insert (all.end(), right.begin(), right.end());
        }
        instance->stop();
        outputs.push_back (std::move (all));
    }
    float peak = 0.0f;
    for (float v : outputs[0])
        peak = std::max (peak, std::abs (v));
    EXPECT_GT (peak, 0.001f) << "the preset sounds";
    EXPECT_EQ (outputs[0], outputs[1]);
}
} // namespace
