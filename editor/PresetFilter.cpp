/*
 * Stacks two search fields and three menus at 24-pixel steps and hands each the event id its
 * changes go out under. The bar also registers for two of those ids, the author text and the
 * scope, and handleEvent uses them to undo one setting when the other would contradict it.
 * setFilters runs the opposite way and brings the controls in line with a filter state held
 * elsewhere.
 */
#include "editor/PresetFilter.h"

#include "controls/AudioEditorBase.h"
#include "controls/Layout.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "core/Event.h"
#include "core/EventIds.h"
#include "core/Resources.h"
#include "editor/SearchControl.h"

#include <initializer_list>

namespace vn
{
namespace
{
const char* const scopeHelpText =
    "- Choose \"Approved only\" to show only presets that are verified by Vantorel. These will have the same volume "
    "level, good playability, and can get you started right away.\n- Choose \"My presets only\" to show only presets "
    "that were created by you.\n- Choose \"All\" to browse unverified presets for hidden pearls.";

// An empty text stands for a separator before the next item.
MenuControl* makeFilterMenu (AudioEditorBase* editor, int actionId, int y, const juce::String& helpText,
                             std::initializer_list<const char*> items)
{
    const auto png = resources::find ("menu-filter-bar.png");
    auto* control = new MenuControl (editor, actionId, png.data, static_cast<int> (png.size), helpText);
    control->setTopLeftPosition (0, y);
    auto& menu = control->getMenu();
    menu.setLookAndFeel (&editor->getLayout());
    for (const auto* item : items)
    {
        if (*item == 0)
            menu.addSeparator();
        else
            menu.addItemInOrder (item);
    }
    // Quiet, so that building the bar does not announce a filter change.
    menu.setSelectedId (1, juce::dontSendNotification);
    return control;
}
} // namespace

PresetFilter::PresetFilter (AudioEditorBase* editor) : Control (editor, {})
{
    setSize (194, 160);
    presetSearch = new SearchControl (editor, this, eventids::presetNameFilter, "Search for Preset");
    presetSearch->place (0);
    addAndMakeVisible (presetSearch);
    authorSearch = new SearchControl (editor, this, eventids::authorFilter, "Search for Author");
    authorSearch->place (24);
    addAndMakeVisible (authorSearch);

    tagMenu = makeFilterMenu (editor, eventids::tagFilter, 48, {},
                              { "Show all", "", "Untagged", "", "Bass", "Lead", "Keys", "Synth", "Pad", "FX", "Drums", "",
                                "Bassline", "Synthline", "Drumloop" });
    addAndMakeVisible (tagMenu);
    ratingMenu = makeFilterMenu (editor, eventids::ratingFilter, 72, {},
                                 { "Show all", "", "Unrated", "", "1 or more", "2 or more", "3 or more", "4 or more",
                                   "5 or more", "6" });
    addAndMakeVisible (ratingMenu);
    // The order here must match the ids in the header: "My presets only" is item 2
    // (scopeMyPresets) and "All" is item 3 (scopeAll).
    scopeMenu = makeFilterMenu (editor, eventids::scopeFilter, 96, scopeHelpText, { "Approved only", "My presets only", "All" });
    addAndMakeVisible (scopeMenu);

    registerForEvent (stringEventType, eventids::authorFilter);
    registerForEvent (intEventType, eventids::scopeFilter);
}

PresetFilter::~PresetFilter()
{
    // The menus point to the editor's Layout, so they are detached from it before they are
    // deleted.
    for (auto* menu : { tagMenu, ratingMenu, scopeMenu })
        menu->getMenu().setLookAndFeel (nullptr);
    deleteAllChildren();
}

void PresetFilter::setFilters (const juce::String& authorText, const juce::String& nameText, int tagMode, int ratingMode,
                               int scopeMode)
{
    // The author text notifies, and a text that arrives while the own-presets scope is selected
    // makes handleEvent switch to "All". So the text is dropped for that scope, and the scope menu
    // is set last to have the final word.
    authorSearch->setText (scopeMode == scopeMyPresets ? juce::String() : authorText);
    presetSearch->setText (nameText);
    tagMenu->getMenu().setSelectedId (tagMode, juce::dontSendNotification);
    ratingMenu->getMenu().setSelectedId (ratingMode, juce::dontSendNotification);
    scopeMenu->getMenu().setSelectedId (scopeMode, juce::dontSendNotification);
}

void PresetFilter::handleEvent (const Event& event)
{
    // The two rules cannot chase each other: emptying the author field sends an empty text, which
    // leaves the scope alone, and the switch to "All" is not scopeMyPresets, so it leaves the
    // author text alone.
    if (event.type == stringEventType && event.id == eventids::authorFilter)
    {
        if (static_cast<const StringEvent&> (event).text.isNotEmpty()
            && scopeMenu->getMenu().getSelectedId() == scopeMyPresets)
            scopeMenu->getMenu().setSelectedId (scopeAll, juce::sendNotificationSync);
    }
    else if (event.type == intEventType && event.id == eventids::scopeFilter)
    {
        if (static_cast<const IntEvent&> (event).value == scopeMyPresets)
            authorSearch->setText ({});
    }
}
} // namespace vn
