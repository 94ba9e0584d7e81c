/*
 * Builds the plug-in's editor from controls bound to host parameters that are looked up by name,
 * then keeps those controls consistent as values change. The constructor runs the create functions
 * in a fixed order, and they fill the knob and show-button arrays that later code reads by slot
 * number. Stepped parameter changes arrive in parameterIntChanged, which uses the indices cached
 * in RuleIndices to enable, disable, show or hide dependent controls. Events arrive in
 * handleEvent, which opens shape pages, toggles the macro panel and renames macro knobs. A page
 * request is written to the "Visible Wave" parameter, and the rule for that parameter then picks
 * the matching shape editor.
 */
#include "editor/AudioEditor.h"

#include "controls/ButtonControl.h"
#include "controls/CellGroup.h"
#include "controls/Font.h"
#include "controls/HorizontalSwitch.h"
#include "controls/ImagePanel.h"
#include "controls/KnobUnit.h"
#include "controls/Label.h"
#include "controls/InfoLabel.h"
#include "controls/LinkButton.h"
#include "controls/MacrosControl.h"
#include "controls/Menu.h"
#include "controls/Palette.h"
#include "controls/ParamDisplay.h"
#include "controls/Splash.h"
#include "controls/WaveControl.h"
#include "controls/WaveEgControl.h"
#include "controls/ButtonStates.h"
#include "core/AudioProcessorBase.h"
#include "editor/ProfileDialog.h"
#include "presets/PresetManager.h"
#include "core/EventIds.h"
#include "core/HostParameterList.h"
#include "core/Resources.h"
#include "core/Settings.h"
#include "editor/HelpTexts.h"
#include "editor/ShapeToolbar.h"
#include "synth/WaveProcessor.h"

#include <algorithm>
#include <initializer_list>

namespace vn
{
// Adjacent string literals are joined at compile time, so the version macro has to expand to a
// string literal, not to a number or a variable.
const char* const AudioEditor::updateAddress =
    "https://www.vantorel.com/web_app.py?page_name=update&product=polyra&version=" POLYRA_EDITOR_VERSION_TEXT;

namespace
{
    using namespace helpTexts;

    // An empty item stands for a separator.
    using Items = std::initializer_list<const char*>;

    // The order is the step order of the wave parameters, with separators not counted: "Off" is
    // step 0, "Wave 1" to "Wave 10" are steps 1 to 10 and "Noise" is step 11. drawnWave,
    // applyLfoRule and showWavePage test these numbers, so an inserted or moved item changes their
    // meaning.
    const Items waveItems = { "Off", "", "Wave 1", "Wave 2", "Wave 3", "Wave 4", "Wave 5", "Wave 6",
                              "Wave 7", "Wave 8", "Wave 9", "Wave 10", "", "Noise" };

    // Turns a parameter name into its port, or null if the host list has no such name. A misspelt
    // name stops a debug build at the assertion; in a release build the callers test for null and
    // leave that control out.
    const ControlBase* portNamed (const AudioProcessorBase& processor, const juce::String& name)
    {
        // A negative index marks an unknown name and is caught before getPort is asked for it.
        const int index = HostParameterList::indexOf (name.toStdString());
        auto* port = index >= 0 ? processor.getPort (index) : nullptr;
        jassert (port != nullptr);
        return port;
    }

    // Adds the items in list order, so the position in the list decides which step an item
    // selects. Separators take no position: in waveItems "Noise" is the fourteenth entry but the
    // twelfth item. The menu must not be null.
    void fill (Menu* menu, Items items)
    {
        for (const char* item : items)
        {
            // Looks at the first character, so an empty literal is recognised by its content and
            // not by its address.
            if (*item == 0)
                menu->addSeparator();
            else
                menu->addItemInOrder (item);
        }
    }

    // The number counts from 1 and the rest brings its own leading space: osc (2, " Pan") gives
    // "OSC 2 Pan". The result has to match a host parameter name exactly, because it is used for
    // lookup.
    juce::String osc (int n, const char* rest) { return "OSC " + juce::String (n) + rest; }
    juce::String lfo (int n, const char* rest) { return "LFO " + juce::String (n) + rest; }

    // The modulation matrix: sources by row, targets by column.
    enum Row
    {
        // The order is shared by rowY and by the help array of each matrix column, so a new row
        // needs an entry in both. The four LFO rows must stay next to each other, since
        // sourcePrefix computes the LFO number from the distance to lfo1Row.
        velocityRow,
        eg1Row,
        eg2Row,
        lfo1Row,
        lfo2Row,
        lfo3Row,
        lfo4Row,
        keytrackRow,
        numRows
    };

    // Rows lie 14 pixels apart: row 0 is at 577 and row 7 at 577 + 7 * 14 = 675.
    constexpr int rowY[numRows] = { 577, 591, 605, 619, 633, 647, 661, 675 };

    // One column of the matrix. A cell's parameter name is the source prefix of its row followed
    // by the target, such as "EG 1 -> " and "LFO 1 Speed". A target with '#' yields three
    // parameters, one per oscillator, that share a single cell.
    struct MatrixColumn
    {
        // Besides placing the column, this value identifies the volume column: createModulation
        // compares it with 268 to choose the unipolar amounts. Moving that column means changing
        // the comparison too.
        int x;
        const char* target;       // '#' stands for the oscillator of a cell group
        // The parameter names are not uniform, for instance "Velocity -> LFO 1 Speed" but "Vel. ->
        // Cutoff 1", so the prefix is stored with the column.
        const char* velocity;     // the prefixes of the two rows whose names vary by column
        // Null goes together with a null help entry in the keytrack row, so no name is built from
        // it.
        const char* keytrack;
        // The pointer answers two questions: null leaves the cell out, and a pointer to a text
        // creates it. A cell without a help text of its own therefore points to noHelp and must
        // not use null.
        const juce::String* help[numRows];  // null: no cell in that row
    };

    // Has an address, unlike none below, and that is what makes createModulation build the cell.
    const juce::String noHelp;
    const juce::String* const none = nullptr;

    // The help entries follow the order of Row. LFO 1 can modulate the speed and level of LFO 2
    // but not the reverse, and neither modulates itself, which is why those entries are none. The
    // order of the columns here is the order of creation; the position on screen comes from x
    // alone, so 348 may stand before 324.
    const MatrixColumn matrixColumns[] = {
        { 84, "LFO 1 Speed", "Velocity -> ", "Key -> ",
          { &lfoSpeedModHelp, &lfoSpeedModHelp, &lfoSpeedModHelp, none, none, &lfoSpeedModHelp, &lfoSpeedModHelp, &lfoKeytrackHelp } },
        { 108, "LFO 2 Speed", "Velocity -> ", "Key -> ",
          { &lfoSpeedModHelp, &lfoSpeedModHelp, &lfoSpeedModHelp, &lfoSpeedModHelp, none, &lfoSpeedModHelp, &lfoSpeedModHelp, &lfoKeytrackHelp } },
        { 140, "LFO 1 Level", "Velocity -> ", nullptr,
          { &lfoLevelVelocityHelp, &lfoLevelModHelp, &lfoLevelModHelp, none, none, &lfoLevelModHelp, &lfoLevelModHelp, none } },
        { 164, "LFO 2 Level", "Velocity -> ", nullptr,
          { &lfoLevelVelocityHelp, &lfoLevelModHelp, &lfoLevelModHelp, &lfoLevelModHelp, none, &lfoLevelModHelp, &lfoLevelModHelp, none } },
        { 196, "OSC # FM", nullptr, nullptr,
          { none, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, none } },
        { 220, "OSC # Pitch", nullptr, nullptr,
          { none, &pitchEnvelopeModHelp, &pitchEnvelopeModHelp, &pitchLfoModHelp, &pitchLfoModHelp, &pitchLfoModHelp, &pitchLfoModHelp, none } },
        { 244, "OSC # Crossfade", "Vel. -> ", "Keytrack -> ",
          { &resetToZeroHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp } },
        { 268, "OSC # Vol.", "Vel. -> ", nullptr,
          { &resetToZeroHelp, &noHelp, &noHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, none } },
        { 300, "Cutoff 1", "Vel. -> ", "Key -> ",
          { &cutoffVelocityHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &cutoffKeytrackHelp } },
        { 348, "Cutoff 2", "Vel. -> ", "Key -> ",
          { &cutoffVelocityHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &resetToZeroCpuHelp, &cutoffKeytrackHelp } },
        { 324, "Res. 1", "Vel. -> ", nullptr,
          { &resonanceVelocityHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, none } },
        { 372, "Res. 2", "Vel. -> ", nullptr,
          { &resonanceVelocityHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, &resonanceModHelp, none } },
    };

    // Gives the first half of a matrix parameter name. The envelope and LFO prefixes are the same
    // for all columns, while the velocity and keytrack prefixes come from the column.
    juce::String sourcePrefix (const MatrixColumn& column, int row)
    {
        switch (row)
        {
            case velocityRow: return column.velocity != nullptr ? column.velocity : "Vel. -> ";
            case eg1Row: return "EG 1 -> ";
            case eg2Row: return "EG 2 -> ";
            case keytrackRow: return column.keytrack;
            // For lfo3Row, which is 5, with lfo1Row at 3, this gives 5 - 3 + 1 = 3 and so "LFO 3
            // -> ".
            default: return "LFO " + juce::String (row - lfo1Row + 1) + " -> ";
        }
    }

    // Joined with phaseNames to form parameter names, as in "EG 1" + " Loop". The index is the
    // envelope number used throughout: 0 for the volume envelope, 1 and 2 for the two others. The
    // same numbers are the steps of "Visible EG".
    const char* const envelopeNames[3] = { "Vol.", "EG 1", "EG 2" };
    const char* const phaseNames[4] = { " Attack", " Decay", " Loop", " Release" };
} // namespace

// The parameters whose steps the rules read, by host index.
struct AudioEditor::RuleIndices
{
    // Subscripts count from 0 while the parameter names count from 1, so cutoff[1] belongs to
    // "Cutoff 2".
    int filterType[2], cutoff[2], resonance[2];
    // The second subscript of oscWave selects between the two waves that an oscillator crossfades.
    int oscWave[3][2], oscVolume[3], oscPan[3], oscPitch[3], oscDetune[3], oscCrossfade[3];
    // lfoLevel has two entries because level controls exist for LFO 1 and LFO 2 alone.
    int lfoWave[4], lfoSpeedType[4], lfoSpeed[4], lfoLoopLength[4], lfoLevel[2];
    int modulationMode, visibleWave, visibleEg;

    // Does the name lookups once, so that a parameter change is matched by comparing integers. The
    // members have no initial values of their own; each one, down to every array element, is
    // assigned in this constructor.
    RuleIndices()
    {
        auto at = [] (const juce::String& name) { return HostParameterList::indexOf (name.toStdString()); };
        for (int f = 0; f < 2; ++f)
        {
            filterType[f] = at ("Filter " + juce::String (f + 1) + " Type");
            cutoff[f] = at ("Cutoff " + juce::String (f + 1));
            resonance[f] = at ("Resonance " + juce::String (f + 1));
            // Filled in the filter loop because both groups have two members.
            lfoLevel[f] = at (lfo (f + 1, " Level"));
        }
        for (int o = 0; o < 3; ++o)
        {
            oscWave[o][0] = at (osc (o + 1, " Wave 1"));
            oscWave[o][1] = at (osc (o + 1, " Wave 2"));
            oscVolume[o] = at (osc (o + 1, " Volume"));
            oscPan[o] = at (osc (o + 1, " Pan"));
            oscPitch[o] = at (osc (o + 1, " Pitch"));
            oscDetune[o] = at (osc (o + 1, " Detune"));
            oscCrossfade[o] = at (osc (o + 1, " Crossfade"));
        }
        for (int l = 0; l < 4; ++l)
        {
            lfoWave[l] = at (lfo (l + 1, " Wave"));
            lfoSpeedType[l] = at (lfo (l + 1, " Speed-Type"));
            lfoSpeed[l] = at (lfo (l + 1, " Speed"));
            lfoLoopLength[l] = at (lfo (l + 1, " Loop Length"));
        }
        modulationMode = at ("Modulation Mode");
        visibleWave = at ("Visible Wave");
        visibleEg = at ("Visible EG");
    }
};

// The order of the calls matters. The rule indices are made in the initialiser list because
// createEnvelopes, createFilters and createShapeEditors read them. createMacros and createSplash
// place controls on the browser page, so createBrowserPage comes before them. Controls added later
// lie in front of earlier siblings, which the macro panel relies on. Without a wave processor the
// editor still opens, with no shape editors.
AudioEditor::AudioEditor (AudioProcessorBase& processor, WaveProcessor* waves, const WavePortGroup* ports)
    : AudioEditorBase (processor), waveProcessor (waves), wavePorts (ports), rules (std::make_unique<RuleIndices>())
{
    // An opaque component promises JUCE that it covers its whole area, so nothing behind it is
    // drawn. paint keeps that promise by filling everything with black.
    setOpaque (true);
    createGlobalSettings();
    createVoiceSettings();
    createOscillators();
    createEnvelopes();
    createLfos();
    createFilters();
    createModulation();
    createShapeEditors();
    createInfoArea();
    createBrowserPage();
    createMacros();
    createSplash();
    createDialogs();
    if (auto* states = getOwner().getButtonStates())
        states->addExclusiveGroup ({ 95, 96, 97 });
    // Comes after the create functions, so the controls and arrays that handleEvent uses are in
    // place when the editor signs up for events.
    subscribe();
    finishLayout();
}

AudioEditor::~AudioEditor()
{
    // No listener call (the sync thread's among them) reaches the editor from here on.
    if (presetManager != nullptr)
        presetManager->setListener (nullptr);
    // Done in the destructor body, while rules and the control arrays still exist.
    // parameterIntChanged reads them, and members are destroyed as soon as the body has ended.
    detachFromProcessor();
}

void AudioEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

// Maps an action id to its button slot: 0 to 5 are the oscillator waves in pairs, 6 to 9 the LFOs
// and 10 to 12 the envelopes. An id outside the range gives null. The size is cast to int so that
// an id below the first one, which makes a negative index, compares correctly.
ButtonControl* AudioEditor::getShowButton (int actionId) const noexcept
{
    const int i = actionId - eventids::showWavePageFirst;
    return i >= 0 && i < (int) showButtons.size() ? showButtons[(size_t) i] : nullptr;
}

// Counts macros from 0. The result is null for a number outside 0 to 3, and callers also have to
// expect null if the macro's parameter was not found.
KnobUnit* AudioEditor::getSynthMacroKnob (int macro) const noexcept
{
    return macro >= 0 && macro < 4 ? synthMacroKnobs[(size_t) macro] : nullptr;
}

KnobUnit* AudioEditor::getBrowserMacroKnob (int macro) const noexcept
{
    return macro >= 0 && macro < 4 ? browserMacroKnobs[(size_t) macro] : nullptr;
}

//==============================================================================
void AudioEditor::createGlobalSettings()
{
    // In the menus below, the order of the texts is the order of the parameter's steps and has to
    // agree with the processor's list. Changing the wording is harmless to the rules; changing the
    // order is not.
    auto& p = getOwner();
    const auto quality = resources::find ("menu-quality.png");
    if (auto* port = portNamed (p, "Quality"))
        fill (addMenu (*port, 690, 504, quality.data, (int) quality.size, 2, qualityHelp, false),
              { "Rough, with Aliasing", "Eco, with Aliasing", "Normal, with Aliasing", "Eco, Bandlimited", "Normal, Bandlimited" });

    const auto mode = resources::find ("menu-modulation-mode.png");
    // "New" is step 0, the value for which parameterIntChanged enables the two LFO level displays;
    // "Old" disables them.
    if (auto* port = portNamed (p, "Modulation Mode"))
        fill (addMenu (*port, 169, 693, mode.data, (int) mode.size, 2,
                       "Set the modulation mode.\n\nWe recommend to always use \"New\". \"Old\" is for keeping compatibility "
                       "with old presets only. There, some modulation targets had been multiplicated with LFOs etc.",
                       false),
              { "New", "Old" });

    const auto bend = resources::find ("menu-pitchbend.png");
    if (auto* port = portNamed (p, "Pitchbend Range"))
        fill (addMenu (*port, 733, 487, bend.data, (int) bend.size, 2, {}, true),
              { "Off", "0.5 Semitones", "1 Semitone", "2 Semitones", "3 Semitones", "4 Semitones", "5 Semitones",
                "6 Semitones", "10 Semitones", "12 Semitones", "24 Semitones" });

    // Polyphony is kept as a setting and not as a host parameter. There is no port to look up, and
    // the current choice has to be selected by hand further down.
    auto* polyphony = addPolyphonyMenu (polyphonyHelp);
    fill (polyphony, { "1", "2", "4", "8", "12", "16", "24", "32" });
    // A missing or unreadable setting counts as 0, the default of 12 voices.
    const int voices = getSetting ("Polyphony").getIntValue();
    // Pairs of stored voice count and item id. Ids follow the order of the texts and start at 1,
    // so 4 voices, the third item, has id 3. Adding a voice count to the menu shifts the ids of
    // the items after it.
    const std::pair<int, int> choices[] = { { 0, 5 }, { 1, 1 }, { 2, 2 }, { 4, 3 }, { 8, 4 },
                                            { 12, 5 }, { 16, 6 }, { 24, 7 }, { 32, 8 } };
    // Stays 0 for a stored count that the menu does not offer, such as 6. No item has that id, so
    // nothing is shown as chosen.
    int selected = 0;
    for (const auto& [value, id] : choices)
        if (value == voices)
            selected = id;
    // Sent without notification, because restoring the stored choice is not a new choice by the
    // user.
    polyphony->setSelectedId (selected, juce::dontSendNotification);

    if (auto* port = portNamed (p, "Master Volume"))
        addParamDisplay (*port, 888, 501, 48, formatDecibels, {}, 0.5f, nullptr, true);
}

void AudioEditor::createVoiceSettings()
{
    auto& p = getOwner();
    const auto small = resources::find ("menu-small-number.png");
    if (auto* port = portNamed (p, "Unisono Voices"))
        fill (addMenu (*port, 634, 565, small.data, (int) small.size, 2,
                       "Select the number of unisono voices.\n\nThe voices are playing simultanously, each with its own "
                       "phase. You can detune the voices and spread them across the stereo field.",
                       true),
              { "1", "2", "3", "4", "", "5", "6", "7", "8", "", "9", "10", "11", "12", "", "13", "14", "15", "16" });
    if (auto* port = portNamed (p, "Unisono Detune"))
        addParamDisplay (*port, 640, 595, 40, formatPercent,
                         "Detune the unisono voices.\n\nThe voices will be detuned around the center frequency. If you "
                         "select an uneven amount of unisono voices, one of them will play at the exact tune.\n\nIf set "
                         "to 0%, voices will play at the same frequency, but each of them will play at a different phase. "
                         "A setting of 100% corresponds to a maximum detune of 2 semitones.",
                         0.5f, nullptr, true);
    if (auto* port = portNamed (p, "Unisono Spread"))
        addParamDisplay (*port, 640, 627, 40, formatPercent, "Spread the unisono voices across the stereo image.", 0.5f,
                         nullptr, true);
    if (auto* port = portNamed (p, "Unisono Damping"))
        addParamDisplay (*port, 640, 659, 40, formatDecibelsInfinite,
                         "Unisono damping. If more than 2 unisono voices are used, additional voices will be lowered in volume.",
                         0.5f, nullptr, true);

    // Gathers the indices of all three glides before linking, since each display is linked to the
    // full set. The displays start as null so that a missing parameter is skipped in the linking
    // loop.
    int glides[3];
    ParamDisplay* glideDisplays[3] = {};
    for (int n = 1; n <= 3; ++n)
    {
        glides[n - 1] = HostParameterList::indexOf (osc (n, " Glide").toStdString());
        if (auto* port = portNamed (p, osc (n, " Glide")))
            glideDisplays[n - 1] = addParamDisplay (*port, 566, 563 + 32 * (n - 1), 40, formatTime8Off, glideHelp, 0.0f,
                                                    nullptr, true);
    }
    // Alt held sets the glide of all three oscillators.
    for (auto* display : glideDisplays)
        if (display != nullptr)
            for (int index : glides)
                display->addAltLinkedParameter (index);

    const auto mode = resources::find ("menu-mode.png");
    if (auto* port = portNamed (p, "Glide Mode"))
        fill (addMenu (*port, 560, 661, mode.data, (int) mode.size, 2, glideModeHelp, true), { "Const.", "Prop." });
    // The item order equals VoiceAllocator::PlayMode: poly is 0, mono 1 and legato 2.
    if (auto* port = portNamed (p, "Play Mode"))
        fill (addMenu (*port, 560, 693, mode.data, (int) mode.size, 2, playModeHelp, true), { "Poly", "Mono", "Legato" });
}

void AudioEditor::createOscillators()
{
    auto& p = getOwner();
    struct WaveMenu
    {
        juce::String name;
        int x, y;
    };
    // The position in this table is the slot of the show button and the offset of its action id.
    // applyOscillatorRule expects the waves of oscillator o at 2 * o and 2 * o + 1, applyLfoRule
    // expects LFO l at 6 + l, and showWavePage decodes the same layout. New entries or a different
    // order would make buttons open the wrong wave.
    const WaveMenu menus[] = {
        { osc (1, " Wave 1"), 42, 258 }, { osc (1, " Wave 2"), 132, 258 }, { osc (2, " Wave 1"), 42, 350 },
        { osc (2, " Wave 2"), 132, 350 }, { osc (3, " Wave 1"), 42, 442 }, { osc (3, " Wave 2"), 132, 442 },
        { lfo (1, " Wave"), 675, 282 },  { lfo (2, " Wave"), 819, 282 },  { lfo (3, " Wave"), 675, 387 },
        { lfo (4, " Wave"), 819, 387 },
    };
    const auto waveMenu = resources::find ("menu-wave.png");
    // Holds the menus whose parameter was found, so the loop that fills them needs no test of its
    // own.
    std::vector<Menu*> created;
    for (const auto& menu : menus)
        if (auto* port = portNamed (p, menu.name))
            created.push_back (addMenu (*port, menu.x, menu.y, waveMenu.data, (int) waveMenu.size, 2, {}, true));
    for (auto* menu : created)
        fill (menu, waveItems);

    // Each show button lies 10 pixels left of its wave menu.
    const auto show = resources::find ("button-show.png");
    // Runs over the same ten entries as the menus but does not depend on their ports. The slot i
    // is added to showWavePageFirst, and showWavePage subtracts it again to learn which button was
    // clicked.
    for (int i = 0; i < 10; ++i)
    {
        showButtons[(size_t) i] = addButton (menus[i].x - 10, menus[i].y, show.data, (int) show.size, eventids::showWavePageFirst + i,
                                             0, nullptr, showWaveHelp, 3, false, false, 0, 0);
    }

    const auto routing = resources::find ("menu-routing.png");
    // Top edge of each oscillator's strip, 92 pixels apart. The routing menu at b + 1 lines up
    // with the wave menus, which use 258, 350 and 442.
    const int rowBase[3] = { 257, 349, 441 };
    for (int n = 1; n <= 3; ++n)
    {
        const int b = rowBase[n - 1];
        struct Knob
        {
            // Starts with a space because osc puts it straight after the number; the caption is
            // the text shown under the knob and plays no part in the lookup.
            const char* name;
            const char* caption;
            int x;
            ValueFormatter formatter;
            bool alt;
            const juce::String* help;
        };
        const Knob knobs[] = {
            { " Pitch", "Pitch", 49, formatBipolar36, true, &noHelp },
            { " Detune", "Detune", 107, formatSemitones, true, &noHelp },
            { " Pan", "Pan", 165, formatPan, true, &panHelp },
            { " Crossfade", "Crossfade", 223, formatWaveMix, false, &noHelp },
            { " Volume", "Volume", 281, formatPlain, false, &noHelp },
        };
        for (const auto& knob : knobs)
            if (auto* port = portNamed (p, osc (n, knob.name)))
                addKnobUnit (*port, knob.caption, knob.x, b + 25, knob.formatter, knob.alt, *knob.help, 0.5f, nullptr, true);
        if (auto* port = portNamed (p, osc (n, " Routing")))
            fill (addMenu (*port, 234, b + 1, routing.data, (int) routing.size, 2, routingHelp, true),
                  { "Filter 1 -> 2", "Filter 1 only", "Filter 2 only", "Filter 1+2", "Filter 1+2 L+R", "", "Bypass Filters" });
    }
}

void AudioEditor::createEnvelopes()
{
    auto& p = getOwner();
    // The position depends on the phase alone, so the three envelopes' knobs lie on top of each
    // other. applyEnvelopeGroupRule makes one set visible at a time.
    const int x[4] = { 383, 445, 507, 569 };
    const ValueFormatter formatters[4] = { formatTime32b, formatTime16, formatTime32Off, formatTime32 };
    const char* const captions[4] = { "Attack", "Decay", "Loop", "Release" };
    const juce::String volumeHelp[4] = { shortTimeHelp, shortTimeHelp + "\n\n" + velocityDecayHelp, loopHelp,
                                         volumeReleaseHelp };
    const juce::String egHelp[4] = { {}, velocityDecayHelp, loopHelp, releaseShapeHelp };
    const auto show = resources::find ("button-show.png");
    for (int e = 0; e < 3; ++e)
    {
        for (int k = 0; k < 4; ++k)
        {
            // For e = 1 and k = 3 the name is "EG 1 Release".
            const auto* port = portNamed (p, juce::String (envelopeNames[e]) + phaseNames[k]);
            if (port == nullptr)
                continue;
            auto* unit = addKnobUnit (*port, captions[k], x[k], 467, formatters[k], false,
                                      e == 0 ? volumeHelp[k] : egHelp[k], 0.5f, nullptr, true);
            // The volume envelope has its own array. The other two are interleaved by phase: EG 2
            // Loop has e = 2 and k = 2, so it goes to 2 * 2 + 2 - 1 = 5. applyEnvelopeGroupRule
            // reads the same slot as 2 * k + g with g = 1, and both formulas have to change
            // together.
            if (e == 0)
                volumeKnobs[(size_t) k] = unit;
            else
                envelopeKnobs[(size_t) (2 * k + e - 1)] = unit;
        }
        // The three buttons share one spot as well and occupy slots 10 to 12, right after the ten
        // wave buttons.
        showButtons[(size_t) (10 + e)] = addButton (605, 462, show.data, (int) show.size, eventids::showWavePageFirst + 10 + e,
                                                    0, nullptr, showEnvelopeWaveHelp, 3, false, false, 0, 0);
    }

    const auto image = resources::find ("switch-envelope.png");
    const int index = rules->visibleEg;
    auto* envelopeSwitch = new HorizontalSwitch (this, index, 3, image.data, (int) image.size,
                                                 "Show parameters for volume envelope (V), envelope 1 or envelope 2.");
    envelopeSwitch->setTopLeftPosition (351, 453);
    getSynthPage()->addAndMakeVisible (envelopeSwitch);
    // This switch is constructed directly and not by one of the add functions, so placing it on
    // the page and tying it to its parameter are separate steps here.
    registerControl (index, envelopeSwitch);
}

void AudioEditor::createLfos()
{
    auto& p = getOwner();
    const auto image = resources::find ("menu-lfo.png");
    // LFO 1 and 2 form the upper row, LFO 3 and 4 the lower one.
    const int x[4] = { 675, 819, 675, 819 };
    const int y[4] = { 302, 302, 407, 407 };
    for (int n = 1; n <= 4; ++n)
    {
        const int i = n - 1;
        // LFO 1 and 2 offer seven speed types and a level, LFO 3 and 4 just two speed types. The
        // same text therefore has different step numbers: "Fixed Synced" is step 3 for LFO 1 but
        // step 1 for LFO 3. applyLfoRule makes the same distinction when it decodes the step.
        const bool voice = n <= 2;
        if (auto* port = portNamed (p, lfo (n, " Speed-Type")))
        {
            auto* menu = addMenu (*port, x[i], y[i], image.data, (int) image.size, 4, voice ? lfoTempoHelp : globalLfoTempoHelp, true);
            if (voice)
                fill (menu, { "Beat Synced", "Beat Retrig.", "Beat 1-Shot", "", "Fixed Synced", "Fixed Retrig.",
                              "Fixed 1-Shot", "", "Note" });
            else
                fill (menu, { "Beat Synced", "Fixed Synced" });
        }
        if (auto* port = portNamed (p, lfo (n, " Loop Length")))
            fill (addMenu (*port, x[i], y[i] + 20, image.data, (int) image.size, 4, {}, true),
                  { "1/128", "1/64", "1/32", "", "1/16", "1/8", "1/8d (3/16)", "", "1/4", "1/4d (3/8)", "1/2", "3/4", "",
                    "1 Bar (4/4)", "1,5 Bars", "2 Bars", "3 Bars", "", "4 Bars", "8 Bars", "16 Bars", "32 Bars" });
        if (auto* port = portNamed (p, lfo (n, " Speed")))
            addKnobUnit (*port, "Speed", x[i] + 82, y[i] - 22, formatLfoRate, false, {}, 0.5f, nullptr, true);
        // The y position is a constant because both LFOs that have a level sit in the upper row.
        if (voice)
            if (auto* port = portNamed (p, lfo (n, " Level")))
                addParamDisplay (*port, x[i] + 37, 349, 30, formatPlain, lfoLevelHelp, 0.5f, nullptr, true);
    }
}

void AudioEditor::createFilters()
{
    auto& p = getOwner();
    const auto image = resources::find ("menu-filter.png");
    for (int n = 1; n <= 2; ++n)
    {
        const int x = n == 1 ? 383 : 508;
        // parameterIntChanged depends on this order: "Off" is step 0, the two 6dB types are steps
        // 1 and 2, and the types with resonance begin at step 3 with "12dB LP". A new type placed
        // before that point would shift the limit.
        if (auto* port = portNamed (p, "Filter " + juce::String (n) + " Type"))
            fill (addMenu (*port, x - 7, 359, image.data, (int) image.size, 2, {}, true),
                  { "Off", "", "6dB LP", "6dB HP", "", "12dB LP", "12dB HP", "12dB BP", "12dB Peak", "12dB Notch", "",
                    "24dB LP", "24dB HP", "24dB BP" });
        if (auto* port = portNamed (p, "Cutoff " + juce::String (n)))
            addKnobUnit (*port, "Cutoff", x, 381, formatCutoff, false, {}, 0.5f, nullptr, true);
        if (auto* port = portNamed (p, "Resonance " + juce::String (n)))
            addKnobUnit (*port, "Res.", x + 58, 381, formatPercent, false, resonanceHelp, 0.5f, nullptr, true);
    }

    // The page switch of the shape editor, after the filters.
    const auto pages = resources::find ("switch-page.png");
    // Thirteen positions: pages 0 to 9 are the drawn waves and pages 10 to 12 the three envelope
    // shapes, the same numbering as in WaveData.
    auto* pageSwitch = new HorizontalSwitch (this, rules->visibleWave, 13, pages.data, (int) pages.size, {});
    // Keeps the width the switch already has and sets the height to 150.
    pageSwitch->setBounds (12, 47, pageSwitch->getWidth(), 150);
    getSynthPage()->addAndMakeVisible (pageSwitch);
    registerControl (rules->visibleWave, pageSwitch);
}

void AudioEditor::createModulation()
{
    auto& p = getOwner();
    struct Amount
    {
        int x, y;
        const char* name;
        const juce::String* help;
    };
    // Amounts whose names do not fit the row-and-column scheme of the matrix: velocity to the
    // envelopes, and FM between oscillators with or without an envelope as a factor.
    const Amount amounts[] = {
        { 493, 567, "Vel. -> EG 1", &resetToZeroHelp },
        { 517, 567, "Vel. -> EG 2", &resetToZeroHelp },
        { 493, 623, "OSC 1 -> OSC 2 FM", &fmHelp },
        { 517, 623, "OSC 1 -> OSC 3 FM", &fmHelp },
        { 517, 637, "OSC 2 -> OSC 3 FM", &fmHelp },
        { 493, 651, "EG 1 * OSC 1 -> OSC 2 FM", &fmEnvelopeHelp },
        { 517, 651, "EG 1 * OSC 1 -> OSC 3 FM", &fmEnvelopeHelp },
        { 493, 665, "EG 2 * OSC 1 -> OSC 2 FM", &fmEnvelopeHelp },
        { 517, 665, "EG 2 * OSC 1 -> OSC 3 FM", &fmEnvelopeHelp },
        { 517, 679, "EG 1 * OSC 2 -> OSC 3 FM", &fmEnvelopeHelp },
        { 517, 693, "EG 2 * OSC 2 -> OSC 3 FM", &fmEnvelopeHelp },
    };
    for (const auto& amount : amounts)
        if (auto* port = portNamed (p, amount.name))
            addAmountDisplay (*port, amount.x, amount.y, *amount.help, 0.5f);

    for (const auto& column : matrixColumns)
    {
        const juce::String target (column.target);
        // Decides between one amount display for a single parameter and a cell group for three.
        const bool group = target.containsChar ('#');
        for (int row = 0; row < numRows; ++row)
        {
            // No text pointer means that this source does not act on this target, so there is no
            // parameter to look up.
            if (column.help[row] == nullptr)
                continue;
            const auto prefix = sourcePrefix (column, row);
            if (! group)
            {
                // The keytrack row of the first cutoff column, for instance, looks up "Key ->
                // Cutoff 1".
                if (auto* port = portNamed (p, prefix + target))
                    addAmountDisplay (*port, column.x, rowY[row], *column.help[row], 0.5f);
                continue;
            }
            // The EG rows of the volume column are unipolar amounts.
            const bool unipolar = column.x == 268 && (row == eg1Row || row == eg2Row);
            // One port per oscillator, with '#' replaced by its number: in the eg1Row of the FM
            // column, n = 1 gives "EG 1 -> OSC 2 FM". The order has to match the cell labels "1",
            // "2" and "3".
            const ControlBase* cells[3];
            for (int n = 0; n < 3; ++n)
                cells[n] = portNamed (p, prefix + target.replace ("#", juce::String (n + 1)));
            // The formatter and the last argument are both chosen by the unipolar flag, so the two
            // switch together.
            addCellGroup ({ { cells[0], "1" }, { cells[1], "2" }, { cells[2], "3" } }, column.x, rowY[row],
                          unipolar ? formatPercentNumber : formatPercentBipolarNumber, *column.help[row],
                          unipolar ? 0.0f : 0.5f);
        }
    }
}

// Registers the control for later changes and then hands it the present value once, so that it
// does not have to wait for the first change to show the right shape. A stepped parameter is
// delivered as a step, computed as in currentStep, and a continuous one as its normalised value.
void AudioEditor::bindToCurrentValue (AudioControl* control, int index)
{
    registerControl (index, control);
    const auto* port = getOwner().getPort (index);
    // With no port the control stays registered but receives no starting value.
    if (port == nullptr)
        return;
    // JUCE marks getParameter as deprecated; the warning is silenced around this one call and
    // stays active for the rest of the code.
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const float v = getOwner().getParameter (index);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    if (port->steps > 0)
        control->parameterIntChanged (index, std::min (port->steps - 1, (int) ((v + 0.00001f) * (float) port->steps)));
    else
        control->parameterValueChanged (index, v);
}

// The shape editors on the shared WaveData of the wave processor, holding the current points.
void AudioEditor::createShapeEditors()
{
    auto* page = getSynthPage();
    // Both strips start hidden; the first "Visible Wave" value shows one.
    waveToolbar = new ShapeToolbar (this, getOwner().getButtonStates(), ShapeToolbar::waveStrip);
    // Both toolbars exist even without a wave processor, which lets the page rule use them without
    // a null test of their own.
    envelopeToolbar = new ShapeToolbar (this, getOwner().getButtonStates(), ShapeToolbar::envelopeStrip);

    // Without a wave processor waveControl is not created here. parameterIntChanged tests it
    // before applying the page rule, so both toolbars then stay hidden.
    if (waveProcessor != nullptr)
    {
        auto* data = waveProcessor->getWaveData();
        // The tables are entered into the shared data before the controls are constructed on it.
        for (int w = 0; w < WaveData::numWaves; ++w)
        {
            data->displayTables[w] = waveProcessor->getDisplayTable (w);
            data->displaySizes[w] = waveProcessor->getDisplayTableSize();
            // Spectrum tables are fetched for the ten waves; entries 10 to 12 are envelope shapes.
            if (w < 10)
            {
                data->spectrumTables[w] = waveProcessor->getSpectrumTable (w);
                data->spectrumSizes[w] = waveProcessor->getSpectrumTableSize();
            }
        }

        const int pageIndex = rules->visibleWave;
        int times[12];
        // k / 4 picks the envelope and k % 4 the phase: k = 6 gives envelopeNames[1] and
        // phaseNames[2], so "EG 1 Loop".
        for (int k = 0; k < 12; ++k)
            times[k] = HostParameterList::indexOf ((juce::String (envelopeNames[k / 4]) + phaseNames[k % 4]).toStdString());

        waveControl = new WaveControl (this, data, data->xIndex[0][0], 0.0f, 2.0f, accentColour, juce::String());
        registerControl (pageIndex, waveControl);
        page->addAndMakeVisible (waveControl);

        // The first envelope point has no x parameter of its own, so the start index is counted
        // back by one from its y index, where WaveControl above is given an x index.
        waveEgControl = new WaveEgControl (this, data, data->yIndex[10][0] - 1, pageIndex, times, accentColour,
                                           "This currently displays an EG.");
        registerControl (pageIndex, waveEgControl);
        // Registered for the twelve times as well, because the drawn envelope depends on them and
        // not just on its points.
        for (int t : times)
            registerControl (t, waveEgControl);
        // Added hidden, while the wave control starts visible. The rule for "Visible Wave" decides
        // between them later.
        page->addChildComponent (waveEgControl);

        for (int w = 0; w < 10; ++w)
            for (int p = 0; p < WaveData::numPoints; ++p)
            {
                // Three parameters per point. Registering the control for xIndex[0][0] also
                // matters to the page rule, which uses that one index to show or hide the whole
                // wave editor.
                bindToCurrentValue (waveControl, data->xIndex[w][p]);
                bindToCurrentValue (waveControl, data->yIndex[w][p]);
                bindToCurrentValue (waveControl, data->typeIndex[w][p]);
            }
        // An envelope shape's first point has no x or type of its own.
        for (int w = 10; w < WaveData::numWaves; ++w)
            for (int p = 0; p < WaveData::numPoints; ++p)
            {
                bindToCurrentValue (waveEgControl, data->yIndex[w][p]);
                if (p > 0)
                {
                    bindToCurrentValue (waveEgControl, data->xIndex[w][p]);
                    bindToCurrentValue (waveEgControl, data->typeIndex[w][p]);
                }
            }
    }
    // Added after the shape editors and so lying in front of them.
    page->addChildComponent (waveToolbar);
    page->addChildComponent (envelopeToolbar);
}

void AudioEditor::createInfoArea()
{
    auto* page = getSynthPage();
    getInfoLabel().setBounds (730, 548, 212, 126);

    auto* web = new Label (1, "Web:");
    web->setColour (juce::Label::textColourId, juce::Colour (0xff878787));
    web->setBounds (730, 680, 25, 14);
    page->addAndMakeVisible (web);

    auto* link = new LinkButton ("Check for Updates", juce::URL (updateAddress));
    link->setFont (Font (1, juce::Font::underlined), false, juce::Justification::centredLeft);
    link->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xff878787));
    // The width of 10 is provisional: changeWidthToFitText replaces it on the next line. The font
    // has to be set before that, because the measured width depends on it.
    link->setBounds (726, 694, 10, 14);
    link->changeWidthToFitText();
    page->addAndMakeVisible (link);
}

void AudioEditor::createMacros()
{
    auto& p = getOwner();
    // Two entries are empty since the modwheel and the channel pressure act on the first and
    // second macro and nothing is added to the other two.
    const juce::String suffixes[4] = { "\n\nModwheel will be added to the first macro.",
                                       "\n\nChannel aftertouch/channel pressure will be added to the second macro.", {}, {} };
    for (int k = 0; k < 4; ++k)
        if (auto* port = portNamed (p, "Macro" + juce::String (k + 1) + " Value"))
        {
            // A macro has two knobs on the same port, one on each page, so both show the same
            // value. The caption "None" stays until setMacroName replaces it. The spacing of 62
            // pixels puts these knobs in the columns of the envelope knobs: 383, 445, 507 and 569.
            synthMacroKnobs[(size_t) k] = addKnobUnit (
                *port, "None", 383 + 62 * k, 280, formatPercentBipolar, true,
                "Macros allow you to change multiple parameters quickly.\n\nYou can assign parameters by clicking the arrow "
                "button on the right." + suffixes[k],
                0.5f, nullptr, false);
            browserMacroKnobs[(size_t) k] = addKnobUnit (*port, "None", 685 + 73 * k, 248, formatPercentBipolar, true,
                                                         "Macros allow you to change multiple parameters quickly." + suffixes[k],
                                                         0.5f, browserPage, false);
        }

    // The panel lies above every control made so far, the button that opens it above the panel.
    macroPanel = new MacrosControl (this, "Use the drag icons to assign parameters.");
    macroPanel->setTopLeftPosition (0, 38);
    // Starts hidden; the toggleMacroPanel action of the button below opens and closes it through
    // handleEvent.
    getSynthPage()->addChildComponent (macroPanel);

    const auto edit = resources::find ("button-macro-edit.png");
    addButton (605, 275, edit.data, (int) edit.size, eventids::toggleMacroPanel, 0, nullptr, "Edit macro assignments.", 4,
               true, false, 0, eventids::hideMacroPanel);
}

void AudioEditor::createSplash()
{
    const auto image = resources::find ("splash.png");
    splash = new Splash (this, getSynthPage(), image.data, (int) image.size);
    addOverlay (splash);
    // A component has one parent, so each page gets its own click area; both are given the same
    // splash.
    getSynthPage()->addAndMakeVisible (new SplashClickArea (this, splash, {}));
    browserPage->addAndMakeVisible (new SplashClickArea (this, splash, {}));
}

// The upload dialog is the base's; the profile dialog lies above both pages.
void AudioEditor::createDialogs()
{
    profileDialog = new ProfileDialog (this, editorWidth, editorHeight);
    profileDialog->setVisible (false);
    addOverlay (profileDialog);
}

void AudioEditor::subscribe()
{
    namespace ids = eventids;
    // Registration is by pairs of event type and id, and handleEvent tests both in the same way.
    // An id registered under the wrong type would not reach its branch.
    for (int id = ids::showWavePageFirst; id <= ids::showWavePageLast; ++id)
        registerForEvent (actionEventType, id);
    for (int id : { ids::savePreset, ids::toggleMacroPanel, ids::showPresetBrowser, ids::showSynthPage, ids::startSync,
                    ids::showProfileDialog, ids::showFirstPresetPage, ids::showPreviousPresetPage, ids::showNextPresetPage,
                    ids::showLastPresetPage })
        registerForEvent (actionEventType, id);
    registerForEvent (stringEventType, ids::presetNameFilter);
    registerForEvent (stringEventType, ids::authorFilter);
    for (int id : { ids::tagFilter, ids::ratingFilter, ids::scopeFilter })
        registerForEvent (intEventType, id);
    registerForEvent (actionEventType, ids::refreshPresetList);
    registerForEvent (actionEventType, ids::cancelSync);
    for (int id = ids::macroNameChanged; id < ids::macroNameChanged + ids::numMacroNames; ++id)
        registerForEvent (stringEventType, id);
    registerForEvent (actionEventType, ids::previousPreset);
    registerForEvent (actionEventType, ids::nextPreset);
}

//==============================================================================
int AudioEditor::currentStep (int index) const
{
    // Converts the normalised value to a step by cutting 0..1 into equal parts. With 13 steps,
    // page 3 is stored as 3 / 13, and rounding can make the product 2.9999999, which the cast
    // would cut to 2; the small addition prevents that. A value of 1.0 would give 13 and is
    // limited to 12. An unknown or continuous parameter counts as step 0.
    const auto* port = getOwner().getPort (index);
    if (port == nullptr || port->steps <= 0)
        return 0;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const float v = getOwner().getParameter (index);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    return std::min (port->steps - 1, (int) ((v + 0.00001f) * (float) port->steps));
}

namespace
{
    // True for "Wave 1" to "Wave 10", the entries that have a shape page. "Off" (0) and "Noise"
    // (11) have none.
    bool drawnWave (int step) { return step >= 1 && step <= 10; }
} // namespace

void AudioEditor::parameterIntChanged (int index, int step)
{
    // The base class receives each change first, whether or not a rule below applies to it.
    AudioEditorBase::parameterIntChanged (index, step);
    const auto& r = *rules;
    for (int f = 0; f < 2; ++f)
        if (index == r.filterType[f])
        {
            // "Off" disables both knobs. The 6dB types, steps 1 and 2, keep the cutoff but have no
            // resonance, so step 2 gives cutoff on and resonance off, and step 3 turns both on.
            setParameterControlsEnabled (r.cutoff[f], step != 0);
            setParameterControlsEnabled (r.resonance[f], step > 2);
            return;
        }
    // The rule depends on both waves, so a change of either one evaluates it again as a whole.
    for (int o = 0; o < 3; ++o)
        if (index == r.oscWave[o][0] || index == r.oscWave[o][1])
            return applyOscillatorRule (o);
    // The wave decides whether the LFO runs at all and the speed type which of its rate controls
    // applies, so both lead to the same rule.
    for (int l = 0; l < 4; ++l)
        if (index == r.lfoWave[l] || index == r.lfoSpeedType[l])
            return applyLfoRule (l);
    if (index == r.modulationMode)
    {
        setParameterControlsEnabled (r.lfoLevel[0], step == 0);
        setParameterControlsEnabled (r.lfoLevel[1], step == 0);
    }
    else if (index == r.visibleWave && waveControl != nullptr)
    {
        // One parameter stands for each editor: xIndex[0][0] is registered to the wave editor and
        // yIndex[10][0] to the envelope editor. Steps 0 to 9 show the former with its toolbar,
        // steps 10 to 12 the latter.
        const auto& data = waveControl->getWaveComponent().getWaveData();
        const bool wavePage = step < 10;
        setParameterControlsVisible (data.xIndex[0][0], wavePage);
        setParameterControlsVisible (data.yIndex[10][0], ! wavePage);
        waveToolbar->setVisible (wavePage);
        envelopeToolbar->setVisible (! wavePage);
    }
    else if (index == r.visibleEg)
    {
        applyEnvelopeGroupRule (step);
    }
}

void AudioEditor::applyOscillatorRule (int o)
{
    const auto& r = *rules;
    // Reads both waves back from the processor and not from the callback's argument, so the
    // processor has to hold the new value by the time the change is reported.
    const int a = currentStep (r.oscWave[o][0]);
    const int b = currentStep (r.oscWave[o][1]);
    if (auto* button = showButtons[(size_t) (2 * o)])
        button->setVisible (drawnWave (a));
    if (auto* button = showButtons[(size_t) (2 * o + 1)])
        button->setVisible (drawnWave (b));
    // Noise sounds but has no pitch. With "Noise" (11) and "Off" (0), volume and pan are enabled,
    // pitch and detune are not, and the crossfade is disabled because it needs two waves.
    const bool sounding = a != 0 || b != 0;
    const bool drawn = drawnWave (a) || drawnWave (b);
    setParameterControlsEnabled (r.oscVolume[o], sounding);
    setParameterControlsEnabled (r.oscPan[o], sounding);
    setParameterControlsEnabled (r.oscPitch[o], sounding && drawn);
    setParameterControlsEnabled (r.oscDetune[o], sounding && drawn);
    setParameterControlsEnabled (r.oscCrossfade[o], a != 0 && b != 0);
}

void AudioEditor::applyLfoRule (int l)
{
    const auto& r = *rules;
    const int w = currentStep (r.lfoWave[l]);
    const int t = currentStep (r.lfoSpeedType[l]);
    // Both "Off" (0) and "Noise" (11) disable the speed type, the speed and the loop length.
    const bool on = w != 0 && w != 11;
    setParameterControlsEnabled (r.lfoSpeedType[l], on);
    if (! on)
    {
        setParameterControlsEnabled (r.lfoSpeed[l], false);
        setParameterControlsEnabled (r.lfoLoopLength[l], false);
    }
    else
    {
        const bool voice = l < 2;
        // The two LFO kinds number their speed types differently. Step 1 means "Beat Retrig." for
        // LFO 1, which enables the loop length, but "Fixed Synced" for LFO 3, which enables the
        // speed.
        const bool beat = voice ? t >= 0 && t <= 2 : t == 0;
        const bool fixed = voice ? t >= 3 && t <= 5 : t == 1;
        if (beat || fixed)
        {
            // Speed and loop length are alternatives: a fixed rate uses the knob and a
            // beat-related rate uses the note length, so exactly one of them is enabled.
            setParameterControlsEnabled (r.lfoSpeed[l], fixed);
            setParameterControlsEnabled (r.lfoLoopLength[l], beat);
        }
        else if (voice && t == 6)  // "Note": the played note sets the rate
        {
            setParameterControlsEnabled (r.lfoSpeed[l], false);
            setParameterControlsEnabled (r.lfoLoopLength[l], false);
        }
    }
    // Slots 6 to 9 hold the LFO buttons. The condition is the same as for the oscillators, since
    // the steps other than 0 and 11 are the drawn waves.
    if (auto* button = showButtons[(size_t) (6 + l)])
        button->setVisible (on);
}

void AudioEditor::applyEnvelopeGroupRule (int e)
{
    // The knobs of the three envelopes overlap, so each one is set to visible or hidden
    // explicitly; touching just the new set would leave the previous one on top of it.
    for (int k = 0; k < 4; ++k)
    {
        if (auto* unit = volumeKnobs[(size_t) k])
            unit->setVisible (e == 0);
        // Undoes the interleaving of createEnvelopes: g = 0 is EG 1, shown for e = 1, and g = 1 is
        // EG 2, shown for e = 2.
        for (int g = 0; g < 2; ++g)
            if (auto* unit = envelopeKnobs[(size_t) (2 * k + g)])
                unit->setVisible (e == g + 1);
    }
    for (int g = 0; g < 3; ++g)
        if (auto* button = showButtons[(size_t) (10 + g)])
            button->setVisible (e == g);
}

//==============================================================================
void AudioEditor::handleEvent (const Event& event)
{
    // The base class sees the event first, then the browser. What the browser reports as handled
    // ends here, so the branches below deal with the remaining events.
    AudioEditorBase::handleEvent (event);
    if (handleBrowserEvent (event))
        return;
    if (event.type == stringEventType)
    {
        // The type test above makes the cast to StringEvent valid. The macro number is the
        // distance from the first id, so macroNameChanged + 2 renames the third macro.
        if (event.id >= eventids::macroNameChanged && event.id < eventids::macroNameChanged + 4)
            setMacroName (event.id - eventids::macroNameChanged, static_cast<const StringEvent&> (event).text);
        return;
    }
    if (event.type != actionEventType)
        return;
    // The panel and MIDI learn are kept apart in both directions: opening the panel posts
    // midiLearnModeOff, and midiLearnModeOn posts hideMacroPanel.
    if (event.id >= eventids::showWavePageFirst && event.id <= eventids::showWavePageLast)
        showWavePage (event.id);
    else if (event.id == eventids::toggleMacroPanel && macroPanel != nullptr)
    {
        // Opening the panel ends MIDI learn; closing it posts nothing.
        if (! macroPanel->isVisible())
            postActionEvent (eventids::midiLearnModeOff);
        macroPanel->setVisible (! macroPanel->isVisible());
    }
    else if (event.id == eventids::midiLearnModeOn)
        postActionEvent (eventids::hideMacroPanel);
}

void AudioEditor::showWavePage (int actionId)
{
    // Recovers the slot that createOscillators and createEnvelopes added to the action id.
    const int i = actionId - eventids::showWavePageFirst;
    // For the envelopes the slot number is already the page number, and no menu has to be
    // consulted.
    if (i >= 10)
    {
        setWaveEditorPage (i);  // 92-94: the three envelope pages
        return;
    }
    const auto& r = *rules;
    // Slot 3 gives oscWave[1][1], the second wave of OSC 2, and slot 7 gives lfoWave[1], LFO 2.
    const int selector = i < 6 ? r.oscWave[i / 2][i % 2] : r.lfoWave[i - 6];
    // The page opened is that of the wave chosen in the menu, not that of the button: with "Wave
    // 4" selected the step is 4 and the page 3.
    const int s = currentStep (selector);
    // Only a drawn wave has a page; "Noise" would land on the volume envelope's.
    if (drawnWave (s))
        setWaveEditorPage (s - 1);
}

void AudioEditor::setWaveEditorPage (int page)
{
    // A page outside 0 to 12 is ignored. Page 12 is written as 12 / 13, about 0.923, which
    // currentStep turns back into 12. Dividing by 12 instead would not match that conversion.
    // Writing the parameter, and not the controls, lets the page switch and the shape editors
    // follow the same value.
    if (page >= 0 && page < 13)
        setParameterNotifyingHost (rules->visibleWave, (float) page / 13.0f);
}

void AudioEditor::setMacroName (int macro, const juce::String& name)
{
    // The number is checked before it is used as an index into the two arrays.
    if (macro < 0 || macro >= 4)
        return;
    // Renames the macro on both pages. Either knob may be null, and the text is set without
    // notification so that it does not count as an edit of the label.
    for (auto* unit : { synthMacroKnobs[(size_t) macro], browserMacroKnobs[(size_t) macro] })
        if (unit != nullptr)
            unit->getCaption().setText (name, juce::dontSendNotification);
}
} // namespace vn
