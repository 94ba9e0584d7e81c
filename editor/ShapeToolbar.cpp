/*
 * Builds either of the two shape-editor toolbar strips from one static table, in which each row
 * gives a button's place, actions, image and help text. The constructor sizes the strip, turns the
 * rows of that strip into child buttons and registers the toggling ones with the shared button
 * states. The strip owns its buttons through its child list, which the destructor empties and the
 * button lookup searches.
 */
#include "editor/ShapeToolbar.h"

#include "controls/ButtonControl.h"
#include "controls/ButtonStates.h"
#include "core/Resources.h"
#include "editor/HelpTexts.h"

namespace vn
{
namespace
{
    using namespace helpTexts;

    // The kind decides two things when a button is built: whether it toggles (with 4 as its image
    // count instead of 3), and the flag it is registered with, true for kept and false for
    // exclusive.
    enum Kind
    {
        push,
        kept,       // toggles, the state kept by the processor
        exclusive   // toggles, one of the envelope zooms
    };

    // One table row. The x is relative to the strip, a shiftAction of 0 marks a row without a
    // second action, and help holds the address of a text that is read only when a strip is built.
    struct Tool
    {
        ShapeToolbar::Strip strip;
        int x;
        int action;
        int shiftAction;
        Kind kind;
        const char* image;
        const juce::String* help;
    };

    const juce::String zoomAttackHelp = "Zoom in attack phase.";
    const juce::String zoomDecayHelp = "Zoom in decay phase.";
    const juce::String zoomSustainHelp = "Zoom in sustain phase.";

    constexpr auto wave = ShapeToolbar::waveStrip;
    constexpr auto envelope = ShapeToolbar::envelopeStrip;

    // Neighbours stand 21 apart, 18 for the button and 3 of gap, and a new group starts 33 after
    // the previous button. The last wave button ends at 531 + 18 = 549, just inside the strip's
    // width of 550, so a further button needs a wider strip. Both strips share action 18 for snap,
    // while look-alikes such as invert-y post different actions, 19 and 20.
    const Tool tools[] = {
        { wave, 0, 15, 0, push, "tool-scale-width.png", &scaleWidthHelp },
        { wave, 21, 16, 0, push, "tool-grid.png", &gridHelp },
        { wave, 42, 18, 0, kept, "tool-snap.png", &snapHelp },
        { wave, 63, 17, 0, kept, "tool-note-grid.png", &noteGridHelp },
        { wave, 96, 19, 0, push, "tool-invert-y.png", &invertYHelp },
        { wave, 117, 21, 0, push, "tool-invert-x.png", &invertXHelp },
        { wave, 150, 22, 23, push, "tool-shrink-center.png", &shrinkToCenterHelp },
        { wave, 171, 24, 25, push, "tool-grow-center.png", &growFromCenterHelp },
        { wave, 192, 26, 28, push, "tool-shrink-bottom.png", &shrinkToBottomHelp },
        { wave, 213, 32, 34, push, "tool-grow-bottom.png", &growFromBottomHelp },
        { wave, 234, 36, 37, push, "tool-move-left.png", &moveLeftHelp },
        { wave, 255, 38, 39, push, "tool-move-right.png", &moveRightHelp },
        { wave, 288, 40, 0, push, "tool-flat-low.png", &flatWaveHelp },
        { wave, 309, 42, 0, push, "tool-flat-centre.png", &flatWaveHelp },
        { wave, 330, 44, 0, push, "tool-sine.png", &sineWaveHelp },
        { wave, 351, 45, 0, push, "tool-saw.png", &sawWaveHelp },
        { wave, 372, 46, 0, push, "tool-square.png", &squareWaveHelp },
        { wave, 393, 47, 0, push, "tool-pulse.png", &pulseWaveHelp },
        { wave, 414, 48, 0, push, "tool-triangle.png", &triangleWaveHelp },
        { wave, 435, 49, 0, push, "tool-random.png", &randomWaveHelp },
        { wave, 468, 57, 0, push, "tool-undo.png", &undoHelp },
        { wave, 489, 58, 0, push, "tool-redo.png", &redoHelp },
        { wave, 510, 59, 0, push, "tool-snapshot.png", &snapshotWaveHelp },
        { wave, 531, 61, 0, push, "tool-recall.png", &recallSnapshotHelp },
        { envelope, 0, 95, 0, exclusive, "tool-zoom-attack.png", &zoomAttackHelp },
        { envelope, 21, 96, 0, exclusive, "tool-zoom-decay.png", &zoomDecayHelp },
        { envelope, 42, 97, 0, exclusive, "tool-zoom-sustain.png", &zoomSustainHelp },
        { envelope, 75, 18, 0, kept, "tool-snap.png", &snapHelp },
        { envelope, 108, 20, 0, push, "tool-invert-y.png", &invertYHelp },
        { envelope, 141, 27, 29, push, "tool-shrink-bottom.png", &shrinkToBottomHelp },
        { envelope, 162, 33, 35, push, "tool-grow-bottom.png", &growFromBottomHelp },
        { envelope, 195, 41, 0, push, "tool-flat-low.png", &flatWaveHelp },
        { envelope, 216, 50, 0, push, "tool-linear.png", &linearEnvelopeHelp },
        { envelope, 237, 51, 0, push, "tool-exponential.png", &exponentialEnvelopeHelp },
        { envelope, 270, 60, 0, push, "tool-snapshot.png", &snapshotEnvelopeHelp },
        { envelope, 291, 62, 0, push, "tool-recall.png", &recallEnvelopeHelp },
    };
} // namespace

ShapeToolbar::ShapeToolbar (ControlEditor* editor, ButtonStates* states, Strip strip)
{
    // Both strips end at the same right edge: 403 + 550 = 953 and 643 + 310 = 953.
    if (strip == waveStrip)
        setBounds (403, 237, 550, 18);
    else
        setBounds (643, 237, 310, 18);

    for (const auto& tool : tools)
    {
        if (tool.strip != strip)
            continue;
        const auto image = resources::find (tool.image);
        const bool toggles = tool.kind != push;
        // A plain new, since adding a child does not pass ownership to JUCE; the destructor
        // deletes it.
        auto* button = new ButtonControl (editor, image.data, (int) image.size, tool.action, tool.shiftAction, *tool.help,
                                          toggles ? 4 : 3, toggles, 0, 0, -1);
        button->setTopLeftPosition (tool.x, 0);
        addAndMakeVisible (button);
        if (toggles && states != nullptr)
            states->registerButton (button, tool.kind == kept);
    }
    // These ids repeat the actions of the three exclusive rows, so the table and this list must
    // change together.
    if (strip == envelopeStrip && states != nullptr)
        states->addExclusiveGroup ({ 95, 96, 97 });
}

// A juce::Component only detaches its children when it dies, so they are deleted here.
ShapeToolbar::~ShapeToolbar() { deleteAllChildren(); }

// Children that are no ButtonControl are skipped. The strip keeps ownership of the result, so the
// pointer is good only while the strip lives.
juce::Component* ShapeToolbar::findButton (int actionId) const
{
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<ButtonControl*> (child); button != nullptr && button->getActionId() == actionId)
            return button;
    return nullptr;
}
} // namespace vn
