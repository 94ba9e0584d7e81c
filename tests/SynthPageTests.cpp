// The synth page of the plug-in's window on the synth processor: every control at its place
// under its registered parameter with its hover text, the rules that enable, disable, show and
// hide controls as stepped values arrive, and the buttons and events of the page body.
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/CellGroup.h"
#include "controls/HorizontalSwitch.h"
#include "controls/ImagePanel.h"
#include "controls/Knob.h"
#include "controls/KnobUnit.h"
#include "controls/InfoLabel.h"
#include "controls/Label.h"
#include "controls/LinkButton.h"
#include "controls/MacrosControl.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "controls/ParamDisplay.h"
#include "controls/Splash.h"
#include "controls/WaveControl.h"
#include "controls/WaveEgControl.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "core/Settings.h"
#include "editor/AudioEditor.h"
#include "editor/HelpTexts.h"
#include "editor/ShapeToolbar.h"
#include "plugin/AudioProcessor.h"
#include "support/ControlTestEditor.h"
#include "support/EditorFixtures.h"
#include "support/GuiTestSupport.h"
#include "support/HostParameterTable.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Drives a real editor and processor together and checks the page from outside, through bounds,
// visibility, enablement and parameter values. Parameter names become indexes and step counts
// through the host table, so a test names a parameter and never writes its index. Input goes in as
// a host value, a posted action or a simulated mouse event, and the editor takes host values and
// actions up at a tick. A test therefore sets its values, ticks, and only then reads the page; a
// missing tick would show the old state.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using namespace vn;
namespace ids = vn::eventids;

using TsvEntry = test::HostParameterRow;

// The host parameter table kept beside the tests, by name.
const std::map<std::string, TsvEntry>& hostTable()
{
    // Built once, on the first call, and kept for the whole run, so the reference handed out stays
    // valid between tests. If two rows shared a name, emplace would keep the first and drop the
    // second.
    static const auto table = [] {
        std::map<std::string, TsvEntry> t;
        for (const auto& row : test::hostParameterTable())
            t.emplace (row.name, row);
        return t;
    }();
    return table;
}

// Turns a name into the index that the processor and the editor's control lists take. An unknown
// name is reported here under that name and yields -1 instead of ending the test, because EXPECT
// does not return from the function.
int indexOf (const std::string& name)
{
    const auto& table = hostTable();
    const auto it = table.find (name);
    EXPECT_NE (it, table.end()) << name;
    return it == table.end() ? -1 : it->second.index;
}

// Tells apart the controls that one parameter may have on the page, by their runtime type. Amounts
// and displays are the same class and differ by height alone: 11 px gives "amount", any other
// height "display". A new height for the amounts would therefore make the "amount" rows of the
// placement table find nothing. A null pointer fails each cast and ends as "other".
std::string kindOf (juce::Component* c)
{
    if (dynamic_cast<KnobUnit*> (c) != nullptr)
        return "knob";
    if (dynamic_cast<CellGroup*> (c) != nullptr)
        return "cells";
    if (dynamic_cast<ParamDisplay*> (c) != nullptr)
        return c->getHeight() == 11 ? "amount" : "display";
    if (dynamic_cast<MenuControl*> (c) != nullptr)
        return "menu";
    if (dynamic_cast<HorizontalSwitch*> (c) != nullptr)
        return "switch";
    if (dynamic_cast<WaveControl*> (c) != nullptr || dynamic_cast<WaveEgControl*> (c) != nullptr)
        return "shape";
    return "other";
}

// GoogleTest builds a new fixture for each test, so steps set in one test do not reach the next.
// Within one test they do carry over, and the table-driven tests below rely on that or set their
// starting values again.
class SynthPage : public testing::Test
{
protected:
    // The processor is prepared before its editor is created, and one tick runs before the test
    // body, so a test starts from a page that has already had an update. The caller owns what
    // createEditor returns; the unique_ptr takes it over.
    SynthPage()
    {
        test::useJuceGui();
        processor->prepareToPlay (48000.0, 512);
        editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        tick();
    }

    // The editor has to go before the processor it was created from. The member order gives the
    // same result, since members are destroyed in reverse; moving the editor above the processor
    // would leave this reset as the only thing keeping the order.
    ~SynthPage() override { editor.reset(); }

    void tick() { test::tickEditor (*editor); }
    // Contains a tick of its own. A test that calls tick() after it looks at the page two ticks
    // after the action was posted.
    void post (int id) { test::postActionAndTick (*editor, id); }

    // A host value selecting the step of a stepped parameter.
    void setStep (const std::string& name, int step)
    {
        const int index = indexOf (name);
        const int steps = hostTable().at (name).steps;
        // Continuous parameters have 0 steps in the table and would lead to a division by zero
        // below. ASSERT leaves only this helper, so the calling test runs on with the failure
        // recorded.
        ASSERT_GT (steps, 0) << name;
        // Aims at the middle of the step, so that float rounding cannot push the value into a
        // neighbour. Step 3 of 12 gives 3.5 / 12 = 0.2917, and stepOf turns that back into (int)
        // 3.5 = 3.
        processor->setParameter (index, ((float) step + 0.5f) / (float) steps);
    }

    int stepOf (const std::string& name)
    {
        const int steps = hostTable().at (name).steps;
        // The small offset lifts a value held just under the edge of its step: 3 of 12 stored as
        // 0.2499999 would give 2.99 and so step 2, but with the offset it gives 3.0001 and step 3.
        // The min handles 1.0, which would come out as step 12 of 12 and becomes 11, the last one.
        return std::min (steps - 1, (int) ((processor->getParameter (indexOf (name)) + 0.00001f) * (float) steps));
    }

    // The page's direct children registered under the parameter.
    std::vector<AudioControl*> controlsOf (const std::string& name)
    {
        // The parent check drops controls that are registered under the same index but sit on
        // another component. What remains keeps the editor's order, and the list is empty when the
        // page has no such control.
        std::vector<AudioControl*> found;
        for (auto* control : editor->getParameterControls (indexOf (name)))
            if (control->getParentComponent() == editor->getSynthPage())
                found.push_back (control);
        return found;
    }

    // Gives the one state that all of the parameter's controls share. Without any control the test
    // fails and the result is true; with differing controls it fails and the result is false.
    bool enabled (const std::string& name)
    {
        const auto controls = controlsOf (name);
        EXPECT_FALSE (controls.empty()) << name;
        bool all = true, none = true;
        // Each control disproves one of the two claims: an enabled one clears none, a disabled one
        // clears all. Only a mixture clears both, and the check below reports that.
        for (auto* c : controls)
            (c->isEnabled() ? none : all) = false;
        EXPECT_TRUE (all || none) << name << ": its controls disagree";
        return all;
    }

    std::unique_ptr<vn::AudioProcessor> processor { vn::createProcessor() };
    std::unique_ptr<AudioEditor> editor;
};

//==============================================================================
// Placement

struct Row
{
    const char* name;
    // One of the words kindOf returns; it selects the control when the parameter has several.
    const char* kind;
    juce::Rectangle<int> bounds;  // a cell group: its top left only
    juce::String help;
};

TEST_F (SynthPage, EveryRowKindSitsAtItsPlaceUnderItsParameterWithItsHelp)
{
    using namespace helpTexts;
    // Rows that share bounds are meant to: "Vol. Attack" and "EG 1 Attack" both sit at 374, 465,
    // because only one envelope's knobs are shown at a time. The amounts form a grid with columns
    // 24 px and rows 14 px apart: "Vel. -> Cutoff 1" is at x 300 and "Vel. -> Res. 1" at 324,
    // while "LFO 4 -> Res. 2" is at y 661 and "Key -> Cutoff 2" at 675.
    const Row rows[] = {
        { "Quality", "menu", { 690, 504, 127, 15 }, qualityHelp },
        { "Modulation Mode", "menu", { 169, 693, 41, 15 }, "Set the modulation mode.\n\nWe recommend to always use \"New\". \"Old\" is for keeping compatibility with old presets only. There, some modulation targets had been multiplicated with LFOs etc." },
        { "Pitchbend Range", "menu", { 733, 487, 84, 15 }, {} },
        { "Master Volume", "display", { 888, 501, 48, 16 }, {} },
        { "Unisono Voices", "menu", { 634, 565, 34, 15 }, "Select the number of unisono voices.\n\nThe voices are playing simultanously, each with its own phase. You can detune the voices and spread them across the stereo field." },
        { "Unisono Damping", "display", { 640, 659, 40, 16 }, "Unisono damping. If more than 2 unisono voices are used, additional voices will be lowered in volume." },
        { "OSC 2 Glide", "display", { 566, 595, 40, 16 }, glideHelp },
        { "Play Mode", "menu", { 560, 693, 52, 15 }, playModeHelp },
        { "OSC 3 Wave 2", "menu", { 132, 442, 60, 15 }, {} },
        { "LFO 4 Wave", "menu", { 819, 387, 60, 15 }, {} },
        { "OSC 2 Pan", "knob", { 156, 372, 47, 57 }, panHelp },
        { "OSC 3 Volume", "knob", { 272, 464, 47, 57 }, {} },
        { "OSC 1 Routing", "menu", { 234, 258, 90, 15 }, routingHelp },
        { "Vol. Attack", "knob", { 374, 465, 47, 57 }, shortTimeHelp },
        { "Vol. Decay", "knob", { 436, 465, 47, 57 }, shortTimeHelp + "\n\n" + velocityDecayHelp },
        { "Vol. Release", "knob", { 560, 465, 47, 57 }, volumeReleaseHelp },
        { "EG 1 Attack", "knob", { 374, 465, 47, 57 }, {} },
        { "EG 2 Release", "knob", { 560, 465, 47, 57 }, releaseShapeHelp },
        { "Visible EG", "switch", { 351, 453, 18, 57 }, "Show parameters for volume envelope (V), envelope 1 or envelope 2." },
        { "LFO 1 Speed-Type", "menu", { 675, 302, 78, 15 }, lfoTempoHelp },
        { "LFO 3 Speed-Type", "menu", { 675, 407, 78, 15 }, globalLfoTempoHelp },
        { "LFO 2 Loop Length", "menu", { 819, 322, 78, 15 }, {} },
        { "LFO 4 Speed", "knob", { 892, 383, 47, 57 }, {} },
        { "LFO 2 Level", "display", { 856, 349, 30, 16 }, lfoLevelHelp },
        { "Filter 2 Type", "menu", { 501, 359, 74, 15 }, {} },
        { "Cutoff 1", "knob", { 374, 379, 47, 57 }, {} },
        { "Resonance 2", "knob", { 557, 379, 47, 57 }, resonanceHelp },
        { "Visible Wave", "switch", { 12, 47, 18, 150 }, {} },
        { "Vel. -> EG 2", "amount", { 517, 567, 30, 11 }, resetToZeroHelp },
        { "OSC 2 -> OSC 3 FM", "amount", { 517, 637, 30, 11 }, fmHelp },
        { "EG 2 * OSC 2 -> OSC 3 FM", "amount", { 517, 693, 30, 11 }, fmEnvelopeHelp },
        { "LFO 1 -> LFO 2 Speed", "amount", { 108, 619, 30, 11 }, lfoSpeedModHelp },
        { "Key -> LFO 1 Speed", "amount", { 84, 675, 30, 11 }, lfoKeytrackHelp },
        { "Velocity -> LFO 2 Level", "amount", { 164, 577, 30, 11 }, lfoLevelVelocityHelp },
        { "LFO 4 -> LFO 1 Level", "amount", { 140, 661, 30, 11 }, lfoLevelModHelp },
        { "Vel. -> Cutoff 1", "amount", { 300, 577, 30, 11 }, cutoffVelocityHelp },
        { "Key -> Cutoff 2", "amount", { 348, 675, 30, 11 }, cutoffKeytrackHelp },
        { "Vel. -> Res. 1", "amount", { 324, 577, 30, 11 }, resonanceVelocityHelp },
        { "LFO 4 -> Res. 2", "amount", { 372, 661, 30, 11 }, resonanceModHelp },
        { "EG 1 -> OSC 1 FM", "cells", { 196, 591, 0, 0 }, resetToZeroCpuHelp },
        { "EG 2 -> OSC 1 Pitch", "cells", { 220, 605, 0, 0 }, pitchEnvelopeModHelp },
        { "LFO 3 -> OSC 1 Pitch", "cells", { 220, 647, 0, 0 }, pitchLfoModHelp },
        { "Keytrack -> OSC 1 Crossfade", "cells", { 244, 675, 0, 0 }, resetToZeroCpuHelp },
        { "Vel. -> OSC 1 Vol.", "cells", { 268, 577, 0, 0 }, resetToZeroHelp },
        { "EG 1 -> OSC 1 Vol.", "cells", { 268, 591, 0, 0 }, {} },
        { "Macro3 Value", "knob", { 498, 278, 47, 57 }, "Macros allow you to change multiple parameters quickly.\n\nYou can assign parameters by clicking the arrow button on the right." },
        { "Macro1 Value", "knob", { 374, 278, 47, 57 }, "Macros allow you to change multiple parameters quickly.\n\nYou can assign parameters by clicking the arrow button on the right.\n\nModwheel will be added to the first macro." },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        AudioControl* found = nullptr;
        // The name alone may match several controls, so the kind has to match too. Should two of
        // the same kind be registered, the last one is taken.
        for (auto* c : controlsOf (row.name))
            if (kindOf (c) == row.kind)
                found = c;
        ASSERT_NE (found, nullptr);
        // The lookup used the editor's list; this checks that the control itself holds the same
        // index, so that both directions agree.
        EXPECT_EQ (found->getParameterIndex(), indexOf (row.name));
        // Both conditions are needed: "EG 1 -> OSC 1 Vol." also starts with "EG ", but it is a
        // cell group and stays visible.
        if (juce::String (row.name).startsWith ("EG ") && std::string (row.kind) == "knob")
            EXPECT_FALSE (found->isVisible());  // the volume envelope's row is the one shown
        else
            EXPECT_TRUE (found->isVisible());
        if (std::string (row.kind) == "cells")
        {
            // The table gives cell groups a size of 0 by 0, so comparing whole bounds would fail
            // for them.
            EXPECT_EQ (found->getPosition(), row.bounds.getPosition());
            EXPECT_TRUE (found->getHelpText().startsWith (row.help));  // the group adds a paragraph of its own
        }
        else
        {
            EXPECT_EQ (found->getBounds(), row.bounds);
            EXPECT_EQ (found->getHelpText(), row.help);
        }
        // A menu lists one item per step of its parameter; a knob or display shows a continuous one.
        const int steps = hostTable().at (row.name).steps;
        // A switch is stepped without being a menu, so neither check fits it and its row is judged
        // by place, visibility and help only.
        if (auto* menu = dynamic_cast<MenuControl*> (found))
            EXPECT_EQ (menu->getMenu().getNumItems(), steps);
        else if (dynamic_cast<HorizontalSwitch*> (found) == nullptr)
            EXPECT_EQ (steps, 0);
    }
}

// Measures each caption's text with the caption's own font, so a longer text, a larger font or a
// narrower label makes it fail.
TEST_F (SynthPage, EveryKnobCaptionIsShownWholeUnderItsKnob)
{
    int units = 0;
    for (auto* child : editor->getSynthPage()->getChildren())
        if (auto* unit = dynamic_cast<KnobUnit*> (child))
        {
            ++units;
            auto& caption = unit->getCaption();
            const auto width = caption.getFont().getStringWidthFloat (caption.getText());
            SCOPED_TRACE (caption.getText());
            EXPECT_LE (width, (float) caption.getWidth());  // else it ends in an ellipsis
            // True only when the caption is centred on the unit, with the same overhang on both
            // sides if it is wider. For a unit 47 px wide, a caption at x -4 with width 55 passes,
            // since -8 + 55 = 47.
            EXPECT_EQ (2 * caption.getX() + caption.getWidth(), unit->getWidth());
            // The advance box may reach past the unit by less than the glyphs' side bearings.
            EXPECT_LT (width - (float) unit->getWidth(), 2.0f);
        }
    // Keeps the loop from passing without having checked anything, for instance if the units were
    // moved into another parent and were no longer direct children of the page.
    EXPECT_GE (units, 30);
}

// The lowest row of light pixels in the area: the baseline of text without descenders.
int lowestLightRow (const juce::Image& image, juce::Rectangle<int> area)
{
    // Rows are visited from top to bottom, so the last assignment is the lowest light row. The
    // result is in image coordinates, not relative to the area, and stays -1 when no pixel is
    // bright enough.
    int lowest = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.45f)
                lowest = y;
    return lowest;
}

TEST_F (SynthPage, TheLfoLevelValuesStandOnTheBaselineOfTheirCaption)
{
    const auto page = test::snapshot (*editor->getSynthPage());
    // The two numbers are x offsets, one for each of the panels, 144 px apart. For 801 the value
    // area starts at 856 and is 30 px wide, exactly the columns of the "LFO 2 Level" display,
    // whose rows 349 to 364 lie inside the 22 rows scanned from 345.
    for (const int panelX : { 657, 801 })
    {
        SCOPED_TRACE (panelX);
        const int caption = lowestLightRow (page, { panelX + 10, 345, 45, 22 });
        const int value = lowestLightRow (page, { panelX + 55, 345, 30, 22 });
        // Rejects the -1 of an area without light pixels. Otherwise two empty areas would compare
        // as equal and the test would pass without any text.
        ASSERT_GT (caption, 345);
        ASSERT_GT (value, 345);
        EXPECT_EQ (caption, value);
    }
}

TEST_F (SynthPage, ShowButtonsSitBesideTheirWaveMenusAndOnTheEnvelopeRow)
{
    // The ids 92 to 94 share one place because only the shown envelope's button is visible. A wave
    // button starts 10 px to the left of its menu: 87 is at x 122 and the "OSC 3 Wave 2" menu at
    // 132, 91 is at 809 and "LFO 4 Wave" at 819.
    const std::pair<int, juce::Point<int>> places[] = {
        { 82, { 32, 258 } },  { 83, { 122, 258 } }, { 84, { 32, 350 } },  { 85, { 122, 350 } }, { 86, { 32, 442 } },
        { 87, { 122, 442 } }, { 88, { 665, 282 } }, { 89, { 809, 282 } }, { 90, { 665, 387 } }, { 91, { 809, 387 } },
        { 92, { 605, 462 } }, { 93, { 605, 462 } }, { 94, { 605, 462 } },
    };
    for (const auto& [id, place] : places)
    {
        auto* button = editor->getShowButton (id);
        ASSERT_NE (button, nullptr) << id;
        EXPECT_EQ (button->getActionId(), id);
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (place.x, place.y, 17, 16)) << id;
        EXPECT_EQ (button->getParentComponent(), editor->getSynthPage()) << id;
        EXPECT_EQ (button->getHelpText(), id < 92 ? helpTexts::showWaveHelp : helpTexts::showEnvelopeWaveHelp) << id;
    }
    // The ids just outside 82 to 94 must give null, which pins both ends of the range the lookup
    // accepts.
    EXPECT_EQ (editor->getShowButton (81), nullptr);
    EXPECT_EQ (editor->getShowButton (95), nullptr);
}

TEST_F (SynthPage, EverySoundParameterHasAControlAndEveryControlARegisteredName)
{
    // Parameters without a control of their own: the macro assignments (the macro panel's) and
    // the amounts that cell groups set for all three oscillators at once.
    const auto ownsNoControl = [] (const std::string& name, const TsvEntry& entry) {
        // Among the macro parameters only those ending in " Value" need a control here, so "Macro1
        // Value" without one is reported while the other names starting with "Macro" are let
        // through.
        const juce::String n (name);
        return entry.kind == HostParameterList::modulationAmount
               || (n.startsWith ("Macro") && ! n.endsWith (" Value"));
    };
    std::set<int> bound;
    for (auto* child : editor->getSynthPage()->getChildren())
        if (auto* control = dynamic_cast<AudioControl*> (child))
        {
            // Asks the editor's list for each index instead of asking the control for its own. A
            // control registered under several parameters, as a cell group can be, then counts for
            // each of them.
            for (int index = 0; index < HostParameterList::firstWaveParameter; ++index)
                for (auto* c : editor->getParameterControls (index))
                    if (c == control)
                        bound.insert (index);
        }
    // Names are collected first and reported one by one, so a single run lists all the gaps.
    // Reserved entries and those from firstWaveParameter upwards are left out.
    std::vector<std::string> missing;
    for (const auto& [name, entry] : hostTable())
        if (entry.index < HostParameterList::firstWaveParameter && entry.kind != HostParameterList::reserved
            && bound.count (entry.index) == 0 && ! ownsNoControl (name, entry))
            missing.push_back (name);
    for (const auto& name : missing)
        ADD_FAILURE() << "no control for \"" << name << "\"";

    // Menus list one item per step of their parameter.
    for (auto* child : editor->getSynthPage()->getChildren())
        if (auto* menu = dynamic_cast<MenuControl*> (child); menu != nullptr && menu->getParameterIndex() >= 0)
        {
            // Unlike the placement table, which samples a few menus, this covers each menu on the
            // page that has a parameter. A negative index marks one without a parameter, for which
            // there is no step count to compare.
            const auto* entry = HostParameterList::find (menu->getParameterIndex());
            ASSERT_NE (entry, nullptr);
            EXPECT_EQ (menu->getMenu().getNumItems(), entry->steps) << entry->name;
        }
}

TEST_F (SynthPage, MenusCarryTheirItemsWithSeparators)
{
    struct Case
    {
        const char* name;
        int items;
        int separators;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        { "OSC 1 Wave 1", 12, 2, "Off", "Noise" },
        { "LFO 2 Wave", 12, 2, "Off", "Noise" },
        { "LFO 1 Loop Length", 18, 4, "1/128", "32 Bars" },
        { "LFO 1 Speed-Type", 7, 2, "Beat Synced", "Note" },
        { "LFO 4 Speed-Type", 2, 0, "Beat Synced", "Fixed Synced" },
        { "Filter 1 Type", 11, 3, "Off", "24dB BP" },
        { "OSC 2 Routing", 6, 1, "Filter 1 -> 2", "Bypass Filters" },
        { "Unisono Voices", 16, 3, "1", "16" },
        { "Pitchbend Range", 11, 0, "Off", "24 Semitones" },
        { "Quality", 5, 0, "Rough, with Aliasing", "Normal, Bandlimited" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto controls = controlsOf (c.name);
        ASSERT_EQ (controls.size(), 1u);
        // The cast is unchecked, so each name in the table must belong to a menu. The size check
        // above only makes sure there is exactly one control to cast.
        auto& menu = static_cast<MenuControl*> (controls[0])->getMenu();
        EXPECT_EQ (menu.getNumItems(), c.items);
        EXPECT_EQ (menu.getItemText (0), c.first);
        EXPECT_EQ (menu.getItemText (c.items - 1), c.last);
        // Item ids start at 1 because a ComboBox uses 0 for no selection. The id is thus the
        // parameter's step plus one: "Filter 1 Type" has 11 items, and its last, at index 10, has
        // id 11 and stands for step 10.
        EXPECT_EQ (menu.getItemId (c.items - 1), c.items);
        int separators = 0;
        // A ComboBox leaves separators out of its item count, so they are counted in the popup
        // menu itself. "OSC 1 Wave 1" has 12 items and 2 separators, 14 entries in that menu.
        for (juce::PopupMenu::MenuItemIterator it (*menu.getRootMenu()); it.next();)
            separators += it.getItem().isSeparator ? 1 : 0;
        EXPECT_EQ (separators, c.separators);
    }
}

TEST_F (SynthPage, ThePolyphonyMenuShowsTheStoredSetting)
{
    struct Case
    {
        const char* stored;
        int id;
    };
    // The expected ids are positions in the menu, not voice counts: "24" is the seventh item and
    // "32" the eighth. A number the menu does not offer, such as 3 or 64, leaves nothing selected,
    // which reads as id 0, while "0" and the unreadable "abc" select item 5.
    const Case cases[] = { { "24", 7 }, { "0", 5 }, { "", 5 }, { "abc", 5 }, { "1", 1 }, { "32", 8 }, { "3", 0 }, { "64", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        setSetting ("Polyphony", c.stored);
        // The editor is rebuilt for each case, so the menu is read as a new window shows it. The
        // old one is deleted first, so that two editors never exist on the processor at once.
        editor.reset();
        editor.reset (dynamic_cast<AudioEditor*> (processor->createEditor()));
        MenuControl* polyphony = nullptr;
        for (auto* child : editor->getSynthPage()->getChildren())
            if (auto* menu = dynamic_cast<MenuControl*> (child); menu != nullptr && menu->getActionId() == ids::polyphonyChoice)
                polyphony = menu;
        ASSERT_NE (polyphony, nullptr);
        EXPECT_EQ (polyphony->getMenu().getNumItems(), 8);
        EXPECT_EQ (polyphony->getMenu().getSelectedId(), c.id);
    }
    // Overwrites the last case, "64", which would otherwise stay in the setting after this test.
    setSetting ("Polyphony", "");
}

TEST_F (SynthPage, TheInfoAreaAndTheUpdateLinkUseNoShell)
{
    LinkButton* link = nullptr;
    Label* web = nullptr;
    for (auto* child : editor->getSynthPage()->getChildren())
    {
        if (auto* l = dynamic_cast<LinkButton*> (child))
            link = l;
        if (auto* l = dynamic_cast<Label*> (child); l != nullptr && l->getText() == "Web:")
            web = l;
    }
    ASSERT_NE (link, nullptr);
    ASSERT_NE (web, nullptr);
    EXPECT_EQ (web->getBounds(), juce::Rectangle<int> (730, 680, 25, 14));
    EXPECT_EQ (link->getButtonText(), "Check for Updates");
    EXPECT_EQ (link->getPosition(), juce::Point<int> (726, 694));
    EXPECT_EQ (link->getHeight(), 14);
    // The column is stacked without overlap: the info area ends at 548 + 126 = 674, the "Web:"
    // label runs from 680 to 694, and the link starts right there at 694.
    EXPECT_EQ (editor->getInfoLabel().getBounds(), juce::Rectangle<int> (730, 548, 212, 126));
    EXPECT_EQ (editor->getInfoLabel().getParentComponent(), editor->getSynthPage());
    // Passing true includes the query parameters; without them the suffix check below could not
    // match. Only the scheme and the end of the address are fixed here, and the end contains the
    // version, so the expected text has to follow a version change.
    const auto address = link->getURL().toString (true);
    EXPECT_TRUE (address.endsWith ("/web_app.py?page_name=update&product=polyra&version=2.1.2")) << address;
    EXPECT_TRUE (address.startsWith ("https://")) << address;
}

//==============================================================================
// Dependent-control rules

struct RuleCase
{
    const char* what;
    // Parameter name and step, applied in this order before a single tick.
    std::vector<std::pair<std::string, int>> steps;
    std::vector<std::pair<std::string, bool>> enabled;
    std::vector<std::pair<int, bool>> shown;  // show button id, visible
};

TEST_F (SynthPage, StepsArrivingFromTheHostEnableAndShowTheControlsThatDependOnThem)
{
    // The cases run on one editor without a reset, so each inherits the steps of those before it:
    // "beat LFO" must bring back what "noise LFO" disabled. The step numbers mean different things
    // per parameter. For LFO 1 and 2, speed type 1 needs the loop length, 5 the speed and 6
    // neither; LFO 3 and 4 have two types, where 0 needs the loop length and 1 the speed. Insert a
    // case only with its own steps complete.
    const RuleCase cases[] = {
        { "filter off", { { "Filter 1 Type", 0 } }, { { "Cutoff 1", false }, { "Resonance 1", false } }, {} },
        { "filter 6dB HP", { { "Filter 1 Type", 2 } }, { { "Cutoff 1", true }, { "Resonance 1", false } }, {} },
        { "filter 12dB LP", { { "Filter 2 Type", 3 } }, { { "Cutoff 2", true }, { "Resonance 2", true } }, {} },
        { "both cells off", { { "OSC 1 Wave 1", 0 }, { "OSC 1 Wave 2", 0 } },
          { { "OSC 1 Volume", false }, { "OSC 1 Pan", false }, { "OSC 1 Pitch", false }, { "OSC 1 Detune", false }, { "OSC 1 Crossfade", false } },
          { { 82, false }, { 83, false } } },
        { "noise and off", { { "OSC 2 Wave 1", 11 }, { "OSC 2 Wave 2", 0 } },
          { { "OSC 2 Volume", true }, { "OSC 2 Pan", true }, { "OSC 2 Pitch", false }, { "OSC 2 Detune", false }, { "OSC 2 Crossfade", false } },
          { { 84, false }, { 85, false } } },
        { "wave and noise", { { "OSC 3 Wave 1", 2 }, { "OSC 3 Wave 2", 11 } },
          { { "OSC 3 Volume", true }, { "OSC 3 Pan", true }, { "OSC 3 Pitch", true }, { "OSC 3 Detune", true }, { "OSC 3 Crossfade", true } },
          { { 86, true }, { 87, false } } },
        { "noise LFO", { { "LFO 1 Speed-Type", 4 }, { "LFO 1 Wave", 11 } },
          { { "LFO 1 Speed-Type", false }, { "LFO 1 Speed", false }, { "LFO 1 Loop Length", false } }, { { 88, false } } },
        { "beat LFO", { { "LFO 1 Wave", 3 }, { "LFO 1 Speed-Type", 1 } },
          { { "LFO 1 Speed-Type", true }, { "LFO 1 Speed", false }, { "LFO 1 Loop Length", true } }, { { 88, true } } },
        { "fixed LFO", { { "LFO 1 Wave", 3 }, { "LFO 1 Speed-Type", 5 } },
          { { "LFO 1 Speed", true }, { "LFO 1 Loop Length", false } }, {} },
        { "note LFO", { { "LFO 2 Wave", 1 }, { "LFO 2 Speed-Type", 6 } },
          { { "LFO 2 Speed-Type", true }, { "LFO 2 Speed", false }, { "LFO 2 Loop Length", false } }, { { 89, true } } },
        { "fixed global LFO", { { "LFO 3 Wave", 4 }, { "LFO 3 Speed-Type", 1 } },
          { { "LFO 3 Speed", true }, { "LFO 3 Loop Length", false } }, { { 90, true } } },
        { "beat global LFO", { { "LFO 4 Wave", 10 }, { "LFO 4 Speed-Type", 0 } },
          { { "LFO 4 Speed", false }, { "LFO 4 Loop Length", true } }, { { 91, true } } },
        { "global LFO off", { { "LFO 4 Wave", 0 } }, { { "LFO 4 Speed-Type", false }, { "LFO 4 Speed", false } }, { { 91, false } } },
        { "old modulation", { { "Modulation Mode", 1 } }, { { "LFO 1 Level", false }, { "LFO 2 Level", false } }, {} },
        { "new modulation", { { "Modulation Mode", 0 } }, { { "LFO 1 Level", true }, { "LFO 2 Level", true } }, {} },
        { "EG 2 shown", { { "Visible EG", 2 } }, {}, { { 92, false }, { 93, false }, { 94, true } } },
        { "Vol shown", { { "Visible EG", 0 } }, {}, { { 92, true }, { 93, false }, { 94, false } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        for (const auto& [name, step] : c.steps)
            setStep (name, step);
        // One tick after all steps of the case must be enough to bring every dependent control up
        // to date.
        tick();
        for (const auto& [name, on] : c.enabled)
            EXPECT_EQ (enabled (name), on) << name;
        for (const auto& [id, visible] : c.shown)
            EXPECT_EQ (editor->getShowButton (id)->isVisible(), visible) << id;
    }
}

TEST_F (SynthPage, TheEnvelopeSwitchShowsOneKnobRowAndTheWaveSwitchOneEditor)
{
    const char* const envelopes[3] = { "Vol.", "EG 1", "EG 2" };
    // Starts at 2 because the volume envelope, step 0, is already shown in a new editor; the first
    // pass therefore has to change something. All twelve names are checked each time, so a row
    // that fails to hide is caught as well as one that fails to show.
    for (int e : { 2, 1, 0 })
    {
        setStep ("Visible EG", e);
        tick();
        for (int g = 0; g < 3; ++g)
            for (const char* phase : { " Attack", " Decay", " Loop", " Release" })
                for (auto* c : controlsOf (std::string (envelopes[g]) + phase))
                    if (kindOf (c) == "knob")
                        EXPECT_EQ (c->isVisible(), g == e) << envelopes[g] << phase << " with " << e;
    }
    // Steps 0 to 9 are wave pages and 10 to 12 envelope pages. The order alternates between the
    // two groups, so each pass has to swap the editor and its toolbar.
    for (int page : { 11, 3, 12, 0 })
    {
        setStep ("Visible Wave", page);
        tick();
        EXPECT_EQ (editor->getWaveControl()->isVisible(), page < 10) << page;
        EXPECT_EQ (editor->getWaveToolbar()->isVisible(), page < 10) << page;
        EXPECT_EQ (editor->getWaveEgControl()->isVisible(), page >= 10) << page;
        EXPECT_EQ (editor->getEnvelopeToolbar()->isVisible(), page >= 10) << page;
    }
}

TEST_F (SynthPage, PickingOffForAFilterDisablesItsCutoffAtTheNextTick)
{
    setStep ("Filter 1 Type", 5);
    tick();
    ASSERT_TRUE (enabled ("Cutoff 1"));
    auto controls = controlsOf ("Filter 1 Type");
    ASSERT_EQ (controls.size(), 1u);
    auto& menu = static_cast<MenuControl*> (controls[0])->getMenu();
    // The synchronous notification makes the menu's listener run before this call returns, so the
    // parameter can be read on the next line. Id 1 is the first item and gives step 0.
    menu.setSelectedId (1, juce::sendNotificationSync);  // "Off", as the user picks it
    EXPECT_EQ (stepOf ("Filter 1 Type"), 0);
    EXPECT_TRUE (enabled ("Cutoff 1"));  // nothing changes before the tick
    tick();
    EXPECT_FALSE (enabled ("Cutoff 1"));
    EXPECT_FALSE (enabled ("Resonance 1"));
}

TEST_F (SynthPage, AHostValueShowsTheKnobFrameItSelects)
{
    const auto strip = test::builtInImage ("knob.png");
    ASSERT_TRUE (strip.isValid());
    // With the filter off, "Cutoff 2" would be disabled; step 3 keeps the knob enabled while its
    // picture is compared.
    setStep ("Filter 2 Type", 3);
    const int index = indexOf ("Cutoff 2");
    auto controls = controlsOf ("Cutoff 2");
    ASSERT_EQ (controls.size(), 1u);
    auto& knob = static_cast<KnobUnit*> (controls[0])->getKnob();
    struct Case
    {
        float value;
        int frame;
    };
    // The expected frames follow value times 120, cut down to a whole number: 0.25 gives 30 and
    // 0.999 gives 119.88, so 119. Rounding to the nearest would give 120 there; only the full 1.0
    // may reach that last frame.
    for (const auto& c : { Case { 0.0f, 0 }, Case { 0.5f, 60 }, Case { 0.999f, 119 }, Case { 1.0f, 120 }, Case { 0.25f, 30 } })
    {
        SCOPED_TRACE (c.value);
        processor->setParameter (index, c.value);
        tick();
        EXPECT_EQ (knob.getFrameIndex(), c.frame);
        // The knob draws that frame of its strip.
        juce::Image expected (juce::Image::ARGB, knob.getWidth(), knob.getHeight(), true, juce::SoftwareImageType());
        {
            // The inner scope ends the drawing context before the image is compared.
            juce::Graphics g (expected);
            g.fillAll (juce::Colour (0xff161616));
            // Source and target have the same size, so nothing is scaled. Frames lie below one
            // another in the strip, and frame 60 begins at row 60 * Knob::frameHeight. The fill
            // beneath supplies the background wherever the strip is transparent.
            g.drawImage (strip, 0, 0, strip.getWidth(), Knob::frameHeight, 0, c.frame * Knob::frameHeight, strip.getWidth(),
                         Knob::frameHeight);
        }
        EXPECT_EQ (test::countDifferentPixels (test::snapshot (knob), expected, 2), 0);
    }
}

TEST_F (SynthPage, AContinuousValueChangesNoEnablement)
{
    setStep ("Filter 1 Type", 0);
    tick();
    // The cutoff's own value changes while its filter is off. Only the filter type may enable the
    // knob, so it must still be disabled after the tick.
    processor->setParameter (indexOf ("Cutoff 1"), 0.9f);
    processor->setParameter (indexOf ("LFO 1 Level"), 0.2f);
    tick();
    EXPECT_FALSE (enabled ("Cutoff 1"));
    // The level is enabled only in modulation mode 0, so a processor that starts in the other mode
    // is accepted too.
    EXPECT_TRUE (enabled ("LFO 1 Level") || stepOf ("Modulation Mode") != 0);
}

//==============================================================================
// Buttons and events of the page

TEST_F (SynthPage, EachShowButtonOpensItsPage)
{
    struct Case
    {
        int id;
        const char* selector;
        int selectorStep;
        int page;  // -1: the page stays
    };
    // A wave selector's page is its step minus one, since step 0 is "Off": button 82 with step 3
    // opens page 2, and 83 with step 10 opens page 9. The ten wave buttons together reach each
    // page from 0 to 9 once. The envelope buttons have no selector and go to the fixed pages 10 to
    // 12.
    const Case cases[] = {
        { 82, "OSC 1 Wave 1", 3, 2 }, { 83, "OSC 1 Wave 2", 10, 9 }, { 84, "OSC 2 Wave 1", 1, 0 },
        { 85, "OSC 2 Wave 2", 5, 4 }, { 86, "OSC 3 Wave 1", 7, 6 },  { 87, "OSC 3 Wave 2", 2, 1 },
        { 88, "LFO 1 Wave", 4, 3 },   { 89, "LFO 2 Wave", 6, 5 },    { 90, "LFO 3 Wave", 8, 7 },
        { 91, "LFO 4 Wave", 9, 8 },   { 92, nullptr, 0, 10 },        { 93, nullptr, 0, 11 },
        { 94, nullptr, 0, 12 },
        // A selector on "Noise" or "Off" has no wave page.
        { 82, "OSC 1 Wave 1", 11, -1 }, { 88, "LFO 1 Wave", 0, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        // Starts every case on page 12, an envelope page, so a wave page that opens is a visible
        // change and a refused one shows as 12.
        setStep ("Visible Wave", 12);
        if (c.selector != nullptr)
            setStep (c.selector, c.selectorStep);
        tick();
        post (c.id);
        EXPECT_EQ (stepOf ("Visible Wave"), c.page < 0 ? 12 : c.page);
        tick();
        EXPECT_EQ (editor->getWaveControl()->isVisible(), c.page >= 0 && c.page < 10);
    }
}

TEST_F (SynthPage, TheMacroButtonOpensAndClosesThePanelAndMidiLearnClosesIt)
{
    auto* panel = editor->getMacroPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), editor->getSynthPage());
    EXPECT_EQ (panel->getPosition(), juce::Point<int> (0, 38));
    EXPECT_FALSE (panel->isVisible());
    // The panel lies above every synth-page control made before it, including the wave editor.
    auto& children = editor->getSynthPage()->getChildren();
    // Later children are drawn in front, so a higher index means nearer to the user. The button is
    // checked below to be in front of the panel in turn, so the open panel cannot cover the
    // control that closes it.
    EXPECT_GT (children.indexOf (panel), children.indexOf (editor->getWaveControl()));

    ButtonControl* button = nullptr;
    for (auto* child : children)
        if (auto* b = dynamic_cast<ButtonControl*> (child); b != nullptr && b->getActionId() == ids::toggleMacroPanel)
            button = b;
    ASSERT_NE (button, nullptr);
    EXPECT_GT (children.indexOf (button), children.indexOf (panel));
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (605, 275, 17, 16));

    auto click = [&] {
        auto& b = button->getButton();
        // Imitates a click in two parts: the inner button flips its state silently, then the
        // control gets the mouse-up. The order matters, as the control must find the new state
        // when it handles the event. Two ticks follow before anything is read.
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
        button->mouseUp (test::mouseEvent (*button, { 5, 5 }, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
        tick();
        tick();
    };
    // The button's look follows the panel: closed as it started, open after the first click.
    const bool closedLook = button->getToggleState();
    click();
    EXPECT_TRUE (panel->isVisible());
    EXPECT_NE (button->getToggleState(), closedLook);
    click();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (button->getToggleState(), closedLook);

    // Opened once more, because the mode event can only be seen to close a panel that is open;
    // hence the ASSERT.
    click();
    ASSERT_TRUE (panel->isVisible());
    post (ids::midiLearnModeOn);
    tick();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (button->getToggleState(), closedLook);
}

TEST_F (SynthPage, TheSplashLiesAboveThePageAndItsHotSpotOnIt)
{
    auto* splash = editor->getSplash();
    ASSERT_NE (splash, nullptr);
    // The splash is a child of the editor and a sibling of the page, so their indexes in the
    // editor's child list can be compared to see which is in front.
    EXPECT_EQ (splash->getParentComponent(), editor.get());
    EXPECT_FALSE (splash->isVisible());
    EXPECT_GT (editor->getIndexOfChildComponent (splash), editor->getIndexOfChildComponent (editor->getSynthPage()));
    int hotSpots = 0;
    for (auto* child : editor->getSynthPage()->getChildren())
        if (dynamic_cast<SplashClickArea*> (child) != nullptr)
        {
            ++hotSpots;
            EXPECT_EQ (child->getPosition(), juce::Point<int> (897, 678));
            EXPECT_TRUE (child->isVisible());
        }
    EXPECT_EQ (hotSpots, 1);
}

TEST_F (SynthPage, MacroNamesReplaceTheCaptions)
{
    const auto second = editor->getSynthMacroKnob (1)->getCaption().getText();
    EventPoster poster;
    poster.setDispatcher (editor->getEventDispatcher());
    // The macro's number is added to the base id, so + 2 addresses the knob that getSynthMacroKnob
    // (2) returns. Knob 1 is compared with its earlier caption to catch an event that reaches the
    // wrong macro.
    poster.postStringEvent (ids::macroNameChanged + 2, "Brightness");
    tick();
    EXPECT_EQ (editor->getSynthMacroKnob (2)->getCaption().getText(), "Brightness");
    EXPECT_EQ (editor->getSynthMacroKnob (1)->getCaption().getText(), second);
}

TEST_F (SynthPage, AKnobDraggedTellsTheHostAndShowsTheNewValue)
{
    struct Host : juce::AudioProcessorListener
    {
        // Keeps all notifications in one list, as their order is what the test checks.
        std::vector<std::string> calls;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int i, float) override { calls.push_back ("automate " + std::to_string (i)); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { calls.push_back ("begin " + std::to_string (i)); }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { calls.push_back ("end " + std::to_string (i)); }
    } host;
    const int index = indexOf ("Resonance 1");
    // Step 3 of the filter type enables the resonance knob; with "Off" it would be disabled.
    setStep ("Filter 1 Type", 3);
    processor->setParameter (index, 0.25f);
    tick();
    auto controls = controlsOf ("Resonance 1");
    ASSERT_EQ (controls.size(), 1u);
    auto& unit = *static_cast<KnobUnit*> (controls[0]);
    const auto before = unit.getDisplay().getText();

    // Added only after the starting value is set, so the list holds nothing but the calls made by
    // the drag.
    processor->addListener (&host);
    auto& knob = unit.getKnob();
    const juce::Point<int> press (18, 18);
    knob.mouseDown (test::mouseEvent (knob, press, press, juce::ModifierKeys::leftButtonModifier));
    // Handlers called directly bypass JUCE's own mouse tracking, so the global modifier state has
    // to be set by hand for code that asks it whether the button is down. It is cleared after the
    // drag, since it is static and would still show a held button in later tests.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
    knob.mouseDrag (test::mouseEvent (knob, press.translated (0, -40), press, juce::ModifierKeys::leftButtonModifier));
    knob.mouseUp (test::mouseEvent (knob, press.translated (0, -40), press, juce::ModifierKeys::leftButtonModifier));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    // The listener is a local object and the processor outlives it, so it must be removed before
    // the test ends.
    processor->removeListener (&host);
    tick();

    const auto i = std::to_string (index);
    // Must be an ASSERT: front, back and [1] are undefined on a list that is too short. Three is
    // the least a drag can make, one begin, one automate and one end; further automate calls in
    // between are allowed.
    ASSERT_GE (host.calls.size(), 3u);
    EXPECT_EQ (host.calls.front(), "begin " + i);
    EXPECT_EQ (host.calls[1], "automate " + i);
    EXPECT_EQ (host.calls.back(), "end " + i);
    // Moving the pointer 40 px up, from y 18 to -22, must raise the value above the 0.25 set
    // before.
    EXPECT_GT (processor->getParameter (index), 0.25f);
    EXPECT_NE (unit.getDisplay().getText(), before);
}
} // namespace
