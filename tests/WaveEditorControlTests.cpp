// The wave and envelope editor controls in the plug-in's window on the synth processor: the
// toolbar events each answers, the host values they route, the envelope layout and release
// tail, and a point dragged all the way to the host and back into the picture.
#include "controls/ButtonControl.h"
#include "controls/ButtonStates.h"
#include "controls/ShapeEditor.h"
#include "controls/WaveControl.h"
#include "controls/WaveEgControl.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "editor/AudioEditor.h"
#include "editor/ShapeToolbar.h"
#include "plugin/AudioProcessor.h"
#include "support/EditorFixtures.h"
#include "synth/WaveProcessor.h"
#include "support/GuiTestSupport.h"
#include "support/ShapeEditorFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using namespace vn;
namespace ids = vn::eventids;

const juce::Colour accent { 0xffec7811 };
const juce::Colour background { 0xff161616 };

int indexOf (const char* name)
{
    const int i = HostParameterList::indexOf (name);
    EXPECT_GE (i, 0) << name;
    return i;
}

// What the host hears of the processor: gestures and parameter changes in order.
struct HostListener : juce::AudioProcessorListener
{
    std::vector<std::string> calls;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        calls.push_back ("automate " + std::to_string (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        calls.push_back ("begin " + std::to_string (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        calls.push_back ("end " + std::to_string (index));
    }
};

// The plug-in's processor with its window open: the wave and envelope editors as the window
// places them, holding the current points, on the wave processor's WaveData and tables.
class WaveEditorControls : public testing::Test
{
protected:
    WaveEditorControls()
    {
        test::useJuceGui();
        processor->prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        waveControl = editor->getWaveControl();
        egControl = editor->getWaveEgControl();
        data = processor->getWaveProcessor()->getWaveData();
        page = indexOf ("Visible Wave");
        const char* timeNames[12] = { "Vol. Attack", "Vol. Decay", "Vol. Loop", "Vol. Release",
                                      "EG 1 Attack", "EG 1 Decay", "EG 1 Loop", "EG 1 Release",
                                      "EG 2 Attack", "EG 2 Decay", "EG 2 Loop", "EG 2 Release" };
        for (int k = 0; k < 12; ++k)
            times[k] = indexOf (timeNames[k]);
        tick();
    }

    ~WaveEditorControls() override { editor.reset(); }

    // The editor dispatcher's tick, then the editor's.
    void tick() { test::tickEditor (*editor); }

    // A toolbar button's event, delivered at the editor dispatcher's next tick.
    void press (int id) { test::postActionAndTick (*editor, id); }

    void showPage (int step)
    {
        waveControl->parameterIntChanged (page, step);
        egControl->parameterIntChanged (page, step);
    }

    // Runs host blocks until every changed wave is rebuilt; then delivers what was posted.
    void settleWaves()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int k = 0; k < 3; ++k)
            processor->processBlock (buffer, midi);
        tick();
    }

    // The sum of squares of a note rendered from silence.
    double renderNote()
    {
        processor->releaseResources();
        processor->prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        double energy = 0.0;
        for (int block = 0; block < 8; ++block)
        {
            juce::MidiBuffer midi;
            if (block == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            processor->processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    energy += (double) buffer.getSample (ch, i) * buffer.getSample (ch, i);
        }
        juce::AudioBuffer<float> off (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        processor->processBlock (off, midi);
        return energy;
    }

    std::unique_ptr<vn::AudioProcessor> processor { vn::createProcessor() };
    std::unique_ptr<AudioEditor> editor;
    WaveControl* waveControl = nullptr;
    WaveEgControl* egControl = nullptr;
    WaveData* data = nullptr;
    int page = -1;
    int times[12] {};
};

// The shape a numbered action makes of `start`, worked out on a separate WaveData.
WavePoints expectedAfter (const WavePoints& start, int action, bool fine)
{
    WaveData reference;
    test::RecordingShapeHost host;
    ShapeEditor editor (reference, host, 1u);
    reference.points[0] = start;
    editor.performWaveAction (action, fine);
    return reference.points[0];
}

WavePoints fixtureShape()
{
    WavePoints s;
    test::putPoints (s, { { 0, 100, 0.2f, 1 }, { 1, 3000, 0.7f, 2 }, { 2, 6000, 0.4f, 3 } });
    return s;
}

//==============================================================================
// Toolbar events

TEST_F (WaveEditorControls, WaveToolbarEventsRunTheirActionsOnTheShownWave)
{
    struct { int id; int action; bool fine; } table[] = {
        { 19, 0, false }, { 21, 1, false }, { 22, 2, false }, { 23, 2, true }, { 24, 3, false }, { 25, 3, true },
        { 26, 4, false }, { 28, 4, true }, { 30, 6, false }, { 31, 6, true }, { 32, 5, false }, { 34, 5, true },
        { 36, 7, false }, { 37, 7, true }, { 38, 8, false }, { 39, 8, true }, { 40, 9, false }, { 42, 10, false },
        { 43, 11, false }, { 44, 12, false }, { 45, 13, false }, { 46, 14, false }, { 47, 15, false },
        { 48, 16, false }, { 52, 21, false }, { 53, 22, false }, { 54, 23, false }, { 55, 24, false },
        { 56, 25, false },
    };
    showPage (4);
    for (const auto& t : table)
    {
        data->points[4] = fixtureShape();
        press (t.id);
        EXPECT_TRUE (ShapeEditor::sameShape (data->points[4], expectedAfter (fixtureShape(), t.action, t.fine))) << t.id;
    }

    // Randomise keeps the three points; undo (57), redo (58), copy (59) and paste (61).
    press (49);
    EXPECT_EQ (countPoints (data->points[4]), 3);
    const WavePoints randomised = data->points[4];
    press (57);
    EXPECT_FALSE (ShapeEditor::sameShape (data->points[4], randomised));
    press (58);
    EXPECT_TRUE (ShapeEditor::sameShape (data->points[4], randomised));
    press (59);
    showPage (7);
    press (61);
    EXPECT_TRUE (ShapeEditor::sameShape (data->points[7], randomised));
}

TEST_F (WaveEditorControls, WaveToolbarSwitchesAndProcessorEvents)
{
    auto& component = waveControl->getWaveComponent();
    press (15);
    EXPECT_EQ (component.getMarginX(), 0);
    press (16);
    press (17);
    press (18);
    EXPECT_TRUE (data->viewFlags[WaveData::tripletGridFlag]);
    EXPECT_TRUE (data->viewFlags[WaveData::noteGridFlag]);
    EXPECT_TRUE (data->viewFlags[WaveData::snapToGridFlag]);
    press (18);
    EXPECT_FALSE (data->viewFlags[WaveData::snapToGridFlag]);

    // A preset load empties every undo list; the clipboards stay.
    press (19);
    press (59);
    ASSERT_FALSE (data->undoStacks[0].empty());
    EventPoster processorSide;
    processorSide.setDispatcher (processor->dispatcher);
    processorSide.postStringEvent (ids::presetLoaded, "0123");
    tick();
    for (int w = 0; w < WaveData::numWaves; ++w)
        EXPECT_TRUE (data->undoStacks[w].empty());
    EXPECT_TRUE (data->hasWaveformClipboard);

    // Audio stopped: the line turns grey until audio starts again.
    settleWaves();
    processor->releaseResources();
    tick();
    const auto stopped = test::snapshot (component, background);
    processor->prepareToPlay (48000.0, 512);
    tick();
    const auto running = test::snapshot (component, background);
    EXPECT_GT (test::countDifferentPixels (stopped, running, 40), 200);
}

TEST_F (WaveEditorControls, EachControlHearsOnlyItsOwnToolbar)
{
    showPage (10);
    showPage (2);  // the wave editor shows wave 2; the envelope editor keeps the volume envelope
    data->points[2] = fixtureShape();
    const WavePoints envelope[3] = { data->points[10], data->points[11], data->points[12] };
    for (int id : { 20, 27, 29, 33, 35, 41, 50, 51, 60, 62, 95, 96, 97 })
        press (id);
    EXPECT_TRUE (ShapeEditor::sameShape (data->points[2], fixtureShape()));

    data->points[2] = fixtureShape();
    for (int s = 0; s < 3; ++s)
        data->points[10 + s] = envelope[s];
    egControl->parameterIntChanged (page, 10);
    for (int id : { 19, 21, 22, 24, 26, 30, 32, 36, 38, 40, 42, 43, 49 })
        press (id);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE (ShapeEditor::sameShape (data->points[10 + s], envelope[s])) << s;
}

TEST_F (WaveEditorControls, EnvelopeToolbarActsOnAllThreeSegments)
{
    showPage (11);  // EG 1: shapes 13-15
    struct { int id; int actions[3]; bool fine; } table[] = {
        { 20, { 0, 0, 0 }, false },
        { 27, { 4, 4, 4 }, false },
        { 29, { 4, 4, 4 }, true },
        { 33, { 5, 5, 5 }, false },
        { 35, { 5, 5, 5 }, true },
        { 41, { 9, 9, 9 }, false },
        { 50, { 9, 11, 20 }, false },
        { 51, { 18, 19, 20 }, false },
    };
    for (const auto& t : table)
    {
        for (int s = 0; s < 3; ++s)
            data->points[13 + s] = fixtureShape();
        press (t.id);
        for (int s = 0; s < 3; ++s)
            EXPECT_TRUE (ShapeEditor::sameShape (data->points[13 + s], expectedAfter (fixtureShape(), t.actions[s], t.fine)))
                << t.id << " segment " << s;
    }
    // Each segment keeps its own history.
    EXPECT_FALSE (data->undoStacks[13].empty());
    EXPECT_FALSE (data->undoStacks[15].empty());
    EXPECT_TRUE (data->undoStacks[16].empty());
}

TEST_F (WaveEditorControls, AnEnvelopeIsPastedIntoTheEnvelopeShown)
{
    showPage (10);
    for (int s = 0; s < 3; ++s)
        data->points[10 + s] = fixtureShape();
    data->points[11].y[1] = 0.9f;
    press (60);
    showPage (12);
    press (62);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE (ShapeEditor::sameShape (data->points[16 + s], data->points[10 + s])) << s;
}

TEST_F (WaveEditorControls, ToolbarButtonsPostTheActionsTheEditorsRun)
{
    processor->setParameter (page, valueFromStepIndex (2, 13));
    tick();
    auto click = [this] (ShapeToolbar* toolbar, int action, bool shift)
    {
        auto* button = toolbar->findButton (action);
        ASSERT_NE (button, nullptr) << action;
        const juce::ModifierKeys mods (juce::ModifierKeys::leftButtonModifier | (shift ? juce::ModifierKeys::shiftModifier : 0));
        button->mouseUp (test::mouseEventOn (*button, { 9.0f, 9.0f }, mods));
        tick();
    };

    // Invert y on the wave strip; Shift on "shrink to center" takes the fine step.
    struct { int button; bool shift; int action; bool fine; } waveTools[] = {
        { 19, false, 0, false }, { 22, false, 2, false }, { 22, true, 2, true }, { 38, true, 8, true }, { 44, false, 12, false },
    };
    for (const auto& t : waveTools)
    {
        data->points[2] = fixtureShape();
        click (editor->getWaveToolbar(), t.button, t.shift);
        EXPECT_TRUE (ShapeEditor::sameShape (data->points[2], expectedAfter (fixtureShape(), t.action, t.fine))) << t.button;
    }

    // The envelope strip's invert acts on the three segments of the envelope shown.
    processor->setParameter (page, valueFromStepIndex (12, 13));
    tick();
    for (int s = 0; s < 3; ++s)
        data->points[16 + s] = fixtureShape();
    click (editor->getEnvelopeToolbar(), 20, false);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE (ShapeEditor::sameShape (data->points[16 + s], expectedAfter (fixtureShape(), 0, false))) << s;

    // The zooms switch each other off; the snap state is the processor's and outlives the window.
    click (editor->getEnvelopeToolbar(), 96, false);
    click (editor->getEnvelopeToolbar(), 95, false);
    EXPECT_EQ (egControl->getZoomMode(), 1);
    EXPECT_TRUE (processor->getButtonStates()->isOn (95));
    EXPECT_FALSE (processor->getButtonStates()->isOn (96));
    click (editor->getWaveToolbar(), 18, false);
    EXPECT_TRUE (data->viewFlags[WaveData::snapToGridFlag]);
    EXPECT_TRUE (processor->getButtonStates()->isOn (18));
}

// Each button of a toolbar in its idle look (a toggling one switched off).
std::vector<std::pair<int, juce::Image>> toolbarPictures (ShapeToolbar& toolbar)
{
    std::vector<std::pair<int, juce::Image>> pictures;
    for (auto* child : toolbar.getChildren())
        if (auto* button = dynamic_cast<ButtonControl*> (child))
        {
            button->setToggleState (true);
            pictures.emplace_back (button->getActionId(), test::snapshot (*button));
        }
    return pictures;
}

TEST_F (WaveEditorControls, EachToolbarButtonShowsAPictureOfItsOwn)
{
    for (auto* toolbar : { editor->getWaveToolbar(), editor->getEnvelopeToolbar() })
    {
        const auto pictures = toolbarPictures (*toolbar);
        ASSERT_GE (pictures.size(), 12u);
        for (size_t a = 0; a < pictures.size(); ++a)
            for (size_t b = a + 1; b < pictures.size(); ++b)
                EXPECT_GT (test::countDifferentPixels (pictures[a].second, pictures[b].second, 8), 0)
                    << "actions " << pictures[a].first << " and " << pictures[b].first << " look alike";
    }
}

TEST_F (WaveEditorControls, TheFlatWaveButtonsDrawTheLineTheyLeave)
{
    // 40 leaves a flat line at the bottom; 42 deletes every point, which leaves one at the centre.
    struct { int action; int fromRow, toRow; } cases[] = { { 40, 11, 17 }, { 42, 7, 10 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.action);
        auto* button = dynamic_cast<ButtonControl*> (editor->getWaveToolbar()->findButton (c.action));
        ASSERT_NE (button, nullptr);
        const auto picture = test::snapshot (*button);
        // The sign's light pixels, inside the field's edge.
        int top = picture.getHeight(), bottom = -1, left = picture.getWidth(), right = -1;
        for (int y = 2; y < picture.getHeight() - 2; ++y)
            for (int x = 2; x < picture.getWidth() - 2; ++x)
                if (picture.getPixelAt (x, y).getBrightness() > 0.5f)
                {
                    top = std::min (top, y), bottom = std::max (bottom, y);
                    left = std::min (left, x), right = std::max (right, x);
                }
        ASSERT_GE (bottom, 0) << "no sign";
        EXPECT_GE (top, c.fromRow);
        EXPECT_LE (bottom, c.toRow);
        EXPECT_LE (bottom - top, 2) << "a line, not a shape";
        EXPECT_GE (right - left, 8) << "across the button";
    }
}

TEST_F (WaveEditorControls, VisibleWaveShowsOneEditorWithItsToolbar)
{
    struct { int step; bool wavePage; } pages[] = { { 0, true }, { 11, false }, { 9, true }, { 12, false }, { 10, false } };
    for (const auto& p : pages)
    {
        processor->setParameter (page, valueFromStepIndex (p.step, 13));
        tick();
        EXPECT_EQ (waveControl->isVisible(), p.wavePage) << p.step;
        EXPECT_EQ (editor->getWaveToolbar()->isVisible(), p.wavePage) << p.step;
        EXPECT_EQ (egControl->isVisible(), ! p.wavePage) << p.step;
        EXPECT_EQ (editor->getEnvelopeToolbar()->isVisible(), ! p.wavePage) << p.step;
    }
}

//==============================================================================
// Host values and layout

TEST_F (WaveEditorControls, VisibleWavePicksTheShapes)
{
    showPage (6);
    EXPECT_EQ (waveControl->getWaveComponent().getWave(), 6);
    EXPECT_EQ (egControl->getCurrentEnvelope(), 0);
    showPage (11);
    EXPECT_EQ (egControl->getCurrentEnvelope(), 1);
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (egControl->getSegment (s).getWave(), 13 + s);
    showPage (3);  // a wave page leaves the envelope editor as it was
    EXPECT_EQ (egControl->getCurrentEnvelope(), 1);
}

TEST_F (WaveEditorControls, EnvelopePointsGoToTheirSegmentAndTheSustainLevelIsKept)
{
    const int b = data->yIndex[10][0] - 1;
    egControl->parameterValueChanged (b + 360 + 241, 0.625f);  // EG 1's Loop, slot 0 y
    EXPECT_EQ (egControl->getSustainLevel (1), 0.625f);
    EXPECT_EQ (data->points[15].y[0], 0.625f);
    egControl->parameterIntChanged (b + 2 * 360 + 120 + 3 * 5, 4000);  // EG 2's Decay, slot 5 x
    EXPECT_EQ (data->points[17].x[5], 4000);
    // The volume envelope's sustain is not EG 1's.
    EXPECT_NE (egControl->getSustainLevel (0), 0.625f);
}

TEST_F (WaveEditorControls, SegmentsAreLaidOutByTheEnvelopeTimes)
{
    showPage (10);
    auto setTimes = [this] (float a, float d, float l)
    {
        egControl->parameterValueChanged (times[0], a);
        egControl->parameterValueChanged (times[1], d);
        egControl->parameterValueChanged (times[2], l);
    };
    auto bounds = [this] (int s) { return egControl->getSegment (s).getBounds(); };

    setTimes (0.0f, 0.0f, 0.0f);
    EXPECT_EQ (bounds (0), juce::Rectangle<int> (0, 0, 278, 187));
    EXPECT_EQ (bounds (1), juce::Rectangle<int> (279, 0, 278, 187));
    EXPECT_EQ (bounds (2), juce::Rectangle<int> (558, 0, 278, 187));

    setTimes (0.01f, 1.0f, 1.0f);  // a tiny attack: an Attack segment 0 pixels wide
    EXPECT_EQ (bounds (0).getWidth(), 0);
    EXPECT_EQ (bounds (1).getX(), 1);

    // Zooms: decay twice returns to the proportions; attack while decay is on switches over.
    press (96);
    EXPECT_EQ (bounds (1), juce::Rectangle<int> (-870 + 890, 0, 889, 187));
    press (96);
    EXPECT_EQ (egControl->getZoomMode(), 0);
    EXPECT_EQ (bounds (0).getWidth(), 0);
    press (96);
    press (95);
    EXPECT_EQ (egControl->getZoomMode(), 1);
    EXPECT_EQ (bounds (0), juce::Rectangle<int> (0, 0, 889, 187));

    // Times of another envelope leave the layout alone.
    press (95);
    const auto before = bounds (0);
    egControl->parameterValueChanged (times[4], 1.0f);
    EXPECT_EQ (bounds (0), before);
}

TEST_F (WaveEditorControls, TheReleaseTailFallsFromTheSustainLevel)
{
    showPage (10);
    const int b = data->yIndex[10][0] - 1;
    egControl->parameterValueChanged (b + 241, 0.5f);
    auto rowOf = [] (float level) { return (int) std::lround (180.0f - 173.0f * level); };

    // All segment times 0: a tail of 10000 pixels, so it runs nearly level to the right edge.
    for (int k = 0; k < 3; ++k)
        egControl->parameterValueChanged (times[k], 0.0f);
    egControl->parameterValueChanged (times[3], 0.5f);
    EXPECT_EQ (egControl->getTailLength(), 10000);
    auto image = test::snapshot (*egControl, background);
    EXPECT_GT (image.getPixelAt (925, rowOf (0.5f * (float) std::pow (1.0 / 16384.0, 90.0 / 10000.0))).getBrightness(), 0.3f);

    // Tiny segment times with a long release: no overflow, the tail does not climb.
    for (int k = 0; k < 3; ++k)
        egControl->parameterValueChanged (times[k], 0.001f);
    egControl->parameterValueChanged (times[3], 1.0f);
    EXPECT_GT (egControl->getTailLength(), 0);
    image = test::snapshot (*egControl, background);
    const int startRow = rowOf (0.5f);
    for (int y = 0; y < startRow - 3; ++y)
        EXPECT_LT (image.getPixelAt (925, y).getBrightness(), 0.3f) << y;
    EXPECT_GT (image.getPixelAt (925, startRow).getBrightness(), 0.3f);
}

//==============================================================================
// A drag, from the mouse to the host and back into the picture

TEST_F (WaveEditorControls, ADraggedPointReachesTheHostTheSoundAndThePicture)
{
    HostListener host;
    processor->addListener (&host);

    // OSC 1 plays wave 0 in both cells; the wave editor shows it with its tables built.
    const int wave = 0;
    processor->setParameter (indexOf ("OSC 1 Wave 1"), valueFromStepIndex (1, 12));
    processor->setParameter (indexOf ("OSC 1 Wave 2"), valueFromStepIndex (1, 12));
    showPage (wave);
    settleWaves();
    const double before = renderNote();
    auto& component = waveControl->getWaveComponent();
    const auto picture = test::snapshot (component, background);

    // Its first point, wherever the program put it.
    const auto& shape = data->points[wave];
    int slot = 0;
    while (slot < 40 && shape.type[slot] == 0)
        ++slot;
    ASSERT_LT (slot, 40);
    const ShapeGeometry g { 930, 187, 72, 7 };
    const int px = g.handleColumnOf (shape.x[slot]), py = (int) g.rowOf (shape.y[slot]);
    const int newY = py < 93 ? py + 60 : py - 60;

    component.mouseDown (test::mouseEventOn (component, { (float) px, (float) py }));
    component.mouseDrag (test::mouseEventOn (component, { (float) px + 3, (float) newY }));
    component.mouseUp (test::mouseEventOn (component, { (float) px + 3, (float) newY }));

    const auto x = std::to_string (data->xIndex[wave][slot]), y = std::to_string (data->yIndex[wave][slot]);
    EXPECT_EQ (host.calls, (std::vector<std::string> { "begin " + x, "automate " + x, "end " + x, "begin " + y, "automate " + y, "end " + y }));
    processor->removeListener (&host);

    // The note sounds different, and once the tables are rebuilt (event 72) the line moved at
    // the dragged column (the handle moved at once; the line only with the new tables).
    const auto handleMoved = test::snapshot (component, background);
    EXPECT_GT (test::countDifferentPixels (handleMoved, picture, 40), 20);
    settleWaves();
    EXPECT_NE (renderNote(), before);
    const auto lineMoved = test::snapshot (component, background);
    int changed = 0;
    for (int row = 0; row < 187; ++row)
        changed += lineMoved.getPixelAt (px - 12, row) != handleMoved.getPixelAt (px - 12, row) ? 1 : 0;
    EXPECT_GT (changed, 3);
}
} // namespace

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
