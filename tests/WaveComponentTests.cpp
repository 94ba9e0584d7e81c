// The shape editor component: what it draws from the shared WaveData and how its mouse events
// become parameter gestures.
#include "controls/ShapeEditor.h"
#include "controls/WaveComponent.h"
#include "core/EventIds.h"
#include "support/GuiTestSupport.h"
#include "support/ShapeEditorFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace ids = vn::eventids;

const juce::Colour background { 0xff161616 };
const juce::Colour accent { 0xffec7811 };

class RecordingOwner : public vn::ShapeEditOwner
{
public:
    void sendPointParameter (int parameterIndex, float value) override { sent.push_back ({ parameterIndex, value }); }
    void postShapeText (int eventId, const juce::String& text) override { texts.push_back ({ eventId, text }); }

    std::vector<juce::String> textsOf (int id) const { return vn::test::textsWithId (texts, id); }

    std::vector<vn::test::SentParameter> sent;
    std::vector<vn::test::PostedText> texts;
};

bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

class WaveComponentTest : public testing::Test
{
protected:
    WaveComponentTest()
    {
        vn::test::useJuceGui();
        data.assignParameterIndices (vn::test::firstPointParameter);
        // The upper half of the period at +0.5, the lower at -0.5; one entry past the end holds
        // +1 so that a read there would show.
        table.assign (8193, -0.5f);
        std::fill (table.begin(), table.begin() + 4096, 0.5f);
        table[8192] = 1.0f;
        for (int w = 0; w < vn::WaveData::numWaves; ++w)
        {
            data.displayTables[w] = table.data();
            data.displaySizes[w] = 8192;
        }
    }

    // The oscillator wave editor's settings.
    std::unique_ptr<vn::WaveComponent> makeWaveEditor()
    {
        return std::make_unique<vn::WaveComponent> (owner, data, 930, 72, true, 0.0f, 2.0f, accent, true, false, juce::String());
    }

    juce::MouseEvent event (vn::WaveComponent& c, int x, int y, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { (float) x, (float) y }, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 { (float) x, (float) y }, now, clicks, false);
    }

    vn::WaveData data;
    RecordingOwner owner;
    std::vector<float> table;
};

TEST_F (WaveComponentTest, DrawsTheRenderedLineAndItsContinuation)
{
    auto editor = makeWaveEditor();
    const auto image = vn::test::snapshot (*editor, background);
    // Centre row 93, half range 86: +0.5 at row 50, -0.5 at row 136.
    EXPECT_TRUE (near (image.getPixelAt (250, 50), accent));
    EXPECT_TRUE (near (image.getPixelAt (700, 136), accent));
    EXPECT_FALSE (near (image.getPixelAt (250, 136), accent));

    // The margins continue the period in a darker colour: to the right from its start, to the
    // left from its end.
    const auto dim = accent.withMultipliedSaturation (0.4f).withMultipliedBrightness (0.3f);
    EXPECT_TRUE (near (image.getPixelAt (900, 50), dim));
    EXPECT_TRUE (near (image.getPixelAt (30, 136), dim));
    // The left continuation leaves the period's start (row 50) towards its end (row 136); the
    // entry past the table's end (+1, row 7) is never read, so nothing rises above row 50 there.
    EXPECT_TRUE (near (image.getPixelAt (71, 90), dim, 40));
    for (int x = 70; x <= 71; ++x)
        for (int y = 12; y < 45; ++y)
            EXPECT_TRUE (near (image.getPixelAt (x, y), background, 40)) << x << "," << y;

    editor->setAudioStopped (true);
    const auto stopped = vn::test::snapshot (*editor, background);
    EXPECT_TRUE (near (stopped.getPixelAt (250, 50), juce::Colour (0xffadadad)));
}

TEST_F (WaveComponentTest, DrawsTheHandlesAtTheirPoints)
{
    auto editor = makeWaveEditor();
    vn::test::putPoints (data.points[0], { { 0, 2048, 0.25f, 2 }, { 1, 6144, 0.75f, 3 } });
    const auto image = vn::test::snapshot (*editor, background);
    // Column 268.5 row 136.75, and column 661.5 row 50.25.
    EXPECT_GT (image.getPixelAt (268, 136).getBrightness(), 0.8f);
    EXPECT_GT (image.getPixelAt (661, 50).getBrightness(), 0.8f);

    // Another shape shows other points.
    editor->setWave (3);
    const auto other = vn::test::snapshot (*editor, background);
    EXPECT_LT (other.getPixelAt (268, 136).getBrightness(), 0.8f);
}

TEST_F (WaveComponentTest, DrawsTheSpectrumBarsOfAnOscillatorWave)
{
    // Bin 0 of magnitude sqrt(99) reads as log10(10) = 1: a bar up to half the height; bin 2 is 0.
    std::vector<float> spectrum (256, 0.0f);
    spectrum[0] = std::sqrt (99.0f);
    data.spectrumTables[0] = spectrum.data();
    data.spectrumSizes[0] = 256;
    std::fill (table.begin(), table.end(), 0.9f);  // keep the line out of the way

    auto editor = makeWaveEditor();
    const auto image = vn::test::snapshot (*editor, background);
    EXPECT_GT (image.getPixelAt (5, 150).getRed(), background.getRed() + 40);   // inside bar 0
    EXPECT_LT (image.getPixelAt (5, 80).getRed(), background.getRed() + 40);    // above it
    EXPECT_LT (image.getPixelAt (29, 150).getRed(), background.getRed() + 40);  // bar 2 is empty
}

TEST_F (WaveComponentTest, MouseEventsBecomeGesturesOfThePoints)
{
    auto editor = makeWaveEditor();
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    editor->mouseDown (event (*editor, 465, 93, left));
    ASSERT_EQ (owner.sent.size(), 3u);
    EXPECT_EQ (owner.sent[0], (vn::test::SentParameter { data.xIndex[0][0], 0.5f }));
    EXPECT_EQ (owner.sent[2], (vn::test::SentParameter { data.typeIndex[0][0], 0.25f }));

    editor->mouseDrag (event (*editor, 465, 60, left));
    EXPECT_EQ (owner.sent.size(), 4u);
    // Every paint during a drag shows the readout.
    vn::test::snapshot (*editor, background);
    EXPECT_EQ (owner.textsOf (ids::infoText), std::vector<juce::String> { "x: 4096, y: 1.39" });
    editor->mouseUp (event (*editor, 465, 60, left));
    EXPECT_EQ (owner.textsOf (ids::clearInfoText), std::vector<juce::String> { "" });

    // Ctrl with the left button and the right button make corner points.
    const juce::ModifierKeys ctrl (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    editor->mouseDown (event (*editor, 200, 93, ctrl));
    editor->mouseUp (event (*editor, 200, 93, ctrl));
    editor->mouseDown (event (*editor, 600, 93, right));
    editor->mouseUp (event (*editor, 600, 93, right));
    EXPECT_EQ (data.points[0].type[1], 3);
    EXPECT_EQ (data.points[0].type[2], 3);

    // A right press on the point at 200 advances it to the deleted state.
    editor->mouseDown (event (*editor, 200, 93, right));
    EXPECT_EQ (data.points[0].type[1], 0);
}

TEST_F (WaveComponentTest, ZoomAndLayoutChangeTheDrawingArea)
{
    auto editor = makeWaveEditor();
    const int cycle[] = { 0, 310, 144, 72 };
    for (int margin : cycle)
    {
        editor->toggleZoom();
        EXPECT_EQ (editor->getMarginX(), margin);
    }

    // The owner's layout resizes the area the mouse maps to.
    editor->setBounds (0, 0, 400, 187);
    editor->mouseDown (event (*editor, 200, 93, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier)));
    EXPECT_EQ (data.points[0].x[0], ((200 - 72) * 8192) / (400 - 144));

    editor->toggleTripletGrid();
    editor->toggleNoteGrid();
    EXPECT_TRUE (data.viewFlags[vn::WaveData::tripletGridFlag]);
    EXPECT_TRUE (data.viewFlags[vn::WaveData::noteGridFlag]);
    EXPECT_FALSE (data.viewFlags[vn::WaveData::snapToGridFlag]);
}
} // namespace
