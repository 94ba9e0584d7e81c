// How the controls look with the built-in pictures and face: each kind at three values against
// reference pictures in tests/data (POLYRA_UPDATE_SNAPSHOTS=1 rewrites them), and text that
// stands out from what it sits on.
#include "controls/ButtonControl.h"
#include "controls/CellGroup.h"
#include "controls/HorizontalSwitch.h"
#include "controls/KnobUnit.h"
#include "controls/Label.h"
#include "controls/Layout.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "controls/Palette.h"
#include "controls/ParamDisplay.h"
#include "support/ControlTestEditor.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Paints controls in three states each onto the built-in synth page and compares the strips with
// stored reference images, then measures the contrast of texts against their background. SetUp
// starts the GUI before it makes the fixture and loads the page. In the snapshot tests a lambda
// sets state 0, 1 or 2, strip paints that state into its third of one image, and expectMatches
// compares the result. The controls are locals of the tests, so they are gone before TearDown
// drops the editor they were built with.
class ControlSnapshotsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        vn::test::useJuceGui();
        fixture = std::make_unique<vn::test::ControlFixture>();
        page = vn::test::builtInImage ("synth-page.png");
        // A fatal failure here makes GoogleTest skip the test body, so no test paints over or
        // samples an empty page.
        ASSERT_TRUE (page.isValid());
    }
    void TearDown() override { fixture.reset(); }

    vn::AudioEditorBase* editor() { return fixture->editor.get(); }

    // The control painted over the part of the synth page it sits on at (x, y), side by side
    // for each of the three states that `show` sets.
    juce::Image strip (juce::Component& control, int x, int y, const std::function<void (int)>& show)
    {
        const int w = control.getWidth(), h = control.getHeight();
        juce::Image image (juce::Image::ARGB, 3 * w, h, true);
        juce::Graphics g (image);
        for (int i = 0; i < 3; ++i)
        {
            show (i);
            juce::Graphics::ScopedSaveState state (g);
            // Moving the origin makes (0, 0) the corner of picture i: a control 40 wide paints its
            // third state from x = 80. The clip is given in the moved coordinates and keeps the
            // control out of its neighbours' thirds; both are undone when the saved state ends
            // with the pass.
            g.setOrigin (i * w, 0);
            g.reduceClipRegion (0, 0, w, h);
            g.drawImage (page, 0, 0, w, h, x, y, w, h);
            control.paintEntireComponent (g, true);
        }
        return image;
    }

    // The comparison fills in the message, which is printed only on failure. EXPECT lets a test go
    // on to its remaining strips after a mismatch, so one run reports each picture that differs.
    void expectMatches (const juce::Image& image, const char* name)
    {
        juce::String message;
        EXPECT_TRUE (vn::test::matchesReferenceImage (image, name, 8, message)) << message;
    }

    std::unique_ptr<vn::test::ControlFixture> fixture;
    juce::Image page;
};

vn::resources::Blob png (const char* name) { return vn::resources::find (name); }
int sizeOf (const vn::resources::Blob& blob) { return static_cast<int> (blob.size); }
} // namespace

TEST_F (ControlSnapshotsTest, KnobUnitsAtThreeValues)
{
    const float values[] = { 0.0f, 0.5f, 1.0f };
    vn::KnobUnit cutoff (editor(), 1, "Cutoff", vn::formatCutoff, false, {}, 0.5f, true);
    expectMatches (strip (cutoff, 374, 379, [&] (int i) { cutoff.setValue (values[i]); }), "snapshot-knob-unit.png");

    vn::KnobUnit pan (editor(), 1, "Pan", vn::formatPan, true, {}, 0.5f, true);
    expectMatches (strip (pan, 156, 280, [&] (int i) { pan.setValue (values[i]); }), "snapshot-knob-unit-alt.png");

    vn::KnobUnit disabled (editor(), 1, "Decay", vn::formatTime16, false, {}, 0.5f, true);
    disabled.setEnabled (false);
    expectMatches (strip (disabled, 436, 465, [&] (int i) { disabled.setValue (values[i]); }), "snapshot-knob-unit-disabled.png");
}

TEST_F (ControlSnapshotsTest, ValueDisplaysAtThreeValues)
{
    const float values[] = { 0.0f, 0.25f, 1.0f };
    vn::ParamDisplay display (editor(), 1, {}, 0.5f, false, true);
    display.setFont (1);
    display.setColours (vn::textColour, vn::highlightTextColour);
    display.setJustification (juce::Justification (17));
    display.setFormatter (vn::formatDecibels);
    display.setDisplayBounds (0, 0, 48, 16);
    expectMatches (strip (display, 888, 501, [&] (int i) { display.setValue (values[i]); }), "snapshot-value-display.png");

    vn::CellGroup group (editor(), 1, vn::formatPercentBipolarNumber, {}, 0.5f);
    // Cells 0, 1 and 2 get the indices 1, 4 and 5, since 3 + cell is used from the second on;
    // their captions are 1, 2 and 3. The calls below must use the same indices to reach the cells.
    for (int cell = 0; cell < 3; ++cell)
        group.addCell (cell == 0 ? 1 : 3 + cell, juce::String (cell + 1));
    const float amounts[] = { 0.5f, 0.75f, 0.0f };
    expectMatches (strip (group, 244, 619, [&] (int i) { for (int index : { 1, 4, 5 }) group.parameterValueChanged (index, amounts[i]); }),
                   "snapshot-cell-group.png");

    // Open: the head in the accent, one cell per oscillator; the cells of the third differ.
    group.mouseEnter (vn::test::mouseEvent (group, { 3, 3 }, { 3, 3 }, {}));
    // Rows are pictures and columns are cells: in the third picture index 1 gets 0.0, index 4 gets
    // 0.6 and index 5 gets 1.0. The same group is reused, so the closed strip has to be painted
    // before the mouse enters.
    const float cellValues[3][3] = { { 0.5f, 0.5f, 0.5f }, { 0.75f, 0.75f, 0.75f }, { 0.0f, 0.6f, 1.0f } };
    expectMatches (strip (group, 244, 619,
                          [&] (int i)
                          {
                              const int indices[] = { 1, 4, 5 };
                              for (int cell = 0; cell < 3; ++cell)
                                  group.parameterValueChanged (indices[cell], cellValues[i][cell]);
                          }),
                   "snapshot-cell-group-open.png");
}

TEST_F (ControlSnapshotsTest, SwitchesMenusAndButtonsInThreeStates)
{
    const auto envelope = png ("switch-envelope.png");
    vn::HorizontalSwitch sw (editor(), 0, 3, envelope.data, sizeOf (envelope), {});
    expectMatches (strip (sw, 351, 453, [&] (int i) { sw.setIntValue (i); }), "snapshot-switch.png");

    vn::Layout layout;
    const auto wave = png ("menu-wave.png");
    vn::MenuControl menu (editor(), 6, wave.data, sizeOf (wave), 2, {}, true);
    menu.getMenu().setLookAndFeel (&layout);
    for (auto text : { "Off", "Wave 1", "Noise" })
        menu.getMenu().addItemInOrder (text);
    expectMatches (strip (menu, 42, 258, [&] (int i) { menu.setIntValue (i); }), "snapshot-menu.png");

    const auto learn = png ("button-midi-learn.png");
    vn::ButtonControl button (editor(), learn.data, sizeOf (learn), 125, 0, {}, 4, true, 0, 0, -1);
    // State 0 is on and enabled, state 1 off and enabled, state 2 on but disabled. Both flags are
    // set each time because the button keeps them from the picture before.
    expectMatches (strip (button, 200, 5, [&] (int i) { button.setToggleState (i != 1); button.setEnabled (i != 2); }),
                   "snapshot-toggle-button.png");
    menu.getMenu().setLookAndFeel (nullptr);
}

TEST_F (ControlSnapshotsTest, CaptionsAndTextsStandOutFromWhatTheySitOn)
{
    // Knob captions and value texts on the panels of the page, and menu texts on the menu field.
    struct Case { const char* where; juce::Colour text; juce::Point<int> backgroundAt; const char* image; };
    const Case cases[] = {
        { "oscillator caption", vn::brightTextColour, { 60, 320 }, "synth-page.png" },
        { "oscillator value", vn::textColour, { 60, 330 }, "synth-page.png" },
        { "filter caption", vn::brightTextColour, { 380, 417 }, "synth-page.png" },
        { "envelope caption", vn::brightTextColour, { 380, 503 }, "synth-page.png" },
        { "lfo value", vn::textColour, { 715, 352 }, "synth-page.png" },
        { "matrix amount", vn::textColour, { 110, 622 }, "synth-page.png" },
        { "voice value", vn::textColour, { 645, 600 }, "synth-page.png" },
        { "menu text", vn::brightTextColour, { 20, 7 }, "menu-wave.png" },
        { "hovered menu text", vn::brightTextColour, { 20, 22 }, "menu-wave.png" },
    };
    for (const auto& c : cases)
    {
        const auto background = vn::test::builtInImage (c.image).getPixelAt (c.backgroundAt.x, c.backgroundAt.y);
        // A contrast against a translucent pixel would depend on what lies under it, so the sample
        // has to be opaque.
        EXPECT_EQ (background.getAlpha(), 255) << c.where;
        EXPECT_GE (vn::test::contrastRatio (c.text, background), 4.5) << c.where;
    }

    // The page's own headings and labels: their brightest pixel against the panel beside them.
    struct Heading { const char* name; juce::Rectangle<int> area; };
    const Heading headings[] = {
        { "MACROS", { 362, 264, 50, 13 } }, { "FILTER 1", { 430, 343, 55, 13 } }, { "LFO 1", { 737, 265, 40, 13 } },
        { "MODULATION", { 14, 533, 80, 13 } }, { "Velocity", { 14, 577, 40, 11 } }, { "Glide 1", { 566, 552, 40, 11 } },
    };
    for (const auto& h : headings)
    {
        // 1.0 is the ratio of two equal colours, the lowest there is, so an area without text
        // stays near it and fails the check for 4.5.
        double brightest = 1.0;
        // The sample lies 3 pixels left of the area and 1 below its top: for MACROS at (362, 264)
        // that is (359, 265). If an area is moved, this point must still fall on bare panel, or
        // the text is measured against the wrong colour.
        const auto panel = page.getPixelAt (h.area.getX() - 3, h.area.getY() + 1);
        for (int y = h.area.getY(); y < h.area.getBottom(); ++y)
            for (int x = h.area.getX(); x < h.area.getRight(); ++x)
                brightest = juce::jmax (brightest, vn::test::contrastRatio (page.getPixelAt (x, y), panel));
        // Letter edges are blended with the panel, so the strongest pixel stands for the text
        // colour rather than an average.
        EXPECT_GE (brightest, 4.5) << h.name;
    }
}
