// The window's top bars and the browser page: what the constructor builds after the synth
// page's info area.
#include "editor/AudioEditor.h"

#include "controls/ButtonControl.h"
#include "controls/ImagePanel.h"
#include "controls/InfoLabel.h"
#include "controls/Label.h"
#include "controls/Palette.h"
#include "controls/ProgressPanel.h"
#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"
#include "core/Resources.h"
#include "core/UrlLauncher.h"
#include "editor/HelpTexts.h"
#include "editor/PresetDetails.h"
#include "editor/PresetFilter.h"
#include "editor/PresetLine.h"
#include "editor/PresetNameDisplay.h"

namespace vn
{
namespace
{
    // One button for the top bars or the paging row: the event id it sends, the resource name of
    // its image and its help text. An empty help string is passed on as it is.
    struct BarButton
    {
        int actionId;
        const char* image;
        juce::String help;
    };
} // namespace

// Builds from the outside in: the synth bar, the browser page itself, then the parts on that page.
// Everything below that names browserPage as parent has to stay after its creation. No preset
// manager is needed yet, since setPresetManager fills the filter bar and the list later.
void AudioEditor::createBrowserPage()
{
    namespace ids = eventids;
    auto* synth = getSynthPage();

    // A button made at the given place, kept for lookup; momentary, 2 frames unless told.
    auto button = [this] (juce::Component* page, int x, int y, const BarButton& b, int frames = 2, bool toggles = false,
                          int offId = 0, int onId = 0) {
        const auto png = resources::find (b.image);
        auto* made = addButton (x, y, png.data, (int) png.size, b.actionId, 0, page, b.help, frames, toggles, false, offId, onId);
        // getTopButton searches this list, and syncButton is taken from its end, so the order of
        // creation matters.
        topButtons.push_back (made);
        return made;
    };
    // Each button after the first starts 12 pixels right of the previous one.
    auto bar = [&] (juce::Component* page, std::initializer_list<BarButton> buttons) {
        // If the first button is 80 pixels wide it spans 11 to 91, and the second one starts at
        // 103.
        int x = 11;
        for (const auto& b : buttons)
            x = button (page, x, 5, b)->getRight() + 12;
    };

    bar (synth, { { ids::showPresetBrowser, "button-browser.png", {} },
                  { ids::loadInitPreset, "button-init.png", helpTexts::initHelp },
                  { ids::savePreset, "button-save.png", helpTexts::saveHelp } });

    const auto background = resources::find ("browser-page.png");
    browserPage = new ImagePanel (this, background.data, (int) background.size);
    browserPage->setTopLeftPosition (0, 0);
    // The window opens on the synth page; showPresetBrowser and showSynthPage swap the two pages
    // from then on.
    browserPage->setVisible (false);
    addOverlay (browserPage);
    bar (browserPage, { { ids::showSynthPage, "button-synth.png", {} },
                        { ids::startSync, "button-sync.png", helpTexts::syncHelp } });
    // Start sync is the last button of the bar above, so it is the newest entry here. A button
    // added after it in that bar, or any made before this line, would be picked up instead.
    // timerCallback hides and shows it around a sync.
    syncButton = topButtons.back();

    browserInfoLabel = new InfoLabel (this, " ");
    browserInfoLabel->setBounds (666, 640, 227, 71);
    browserPage->addAndMakeVisible (browserInfoLabel);

    presetFilter = new PresetFilter (this);
    presetFilter->setTopLeftPosition (756, 68);
    browserPage->addAndMakeVisible (presetFilter);

    presetDetails = new PresetDetails (this);
    presetDetails->setTopLeftPosition (669, 357);
    // Addresses go to the desktop's browser as one argument, never through a shell.
    presetDetails->setLinkOpener ([] (const juce::String& address) { UrlLauncher().open (address); });
    browserPage->addChildComponent (presetDetails);

    // The rows keep pointers into the records: they never move.
    pageRecords.reserve (numPresetRows);
    for (int i = 0; i < numPresetRows; ++i)
    {
        // Rows are 24 pixels apart: row 0 starts at 68 and row 25 at 668, which leaves the space
        // down to 692 for it, just above the paging buttons at 697.
        presetRows[(size_t) i] = new PresetLine (this, browserPage, 68 + 24 * i, {});
        presetRows[(size_t) i]->setVisible (false);
        browserPage->addChildComponent (presetRows[(size_t) i]);
    }

    morePresetsLabel = new Label (1, helpTexts::morePresetsHint);
    morePresetsLabel->setColour (juce::Label::textColourId, dimAccentColour);
    // Only the size counts here; refreshPresetList moves the label below the last filled row.
    morePresetsLabel->setBounds (0, 0, 400, 14);
    browserPage->addChildComponent (morePresetsLabel);

    button (browserPage, 20, 697, { ids::showFirstPresetPage, "button-first-page.png", {} }, 3);
    button (browserPage, 40, 697, { ids::showPreviousPresetPage, "button-previous-page.png", {} }, 3);
    button (browserPage, 54, 697, { ids::showNextPresetPage, "button-next-page.png", {} }, 3);
    button (browserPage, 68, 697, { ids::showLastPresetPage, "button-last-page.png", {} }, 3);

    // Starts without text; refreshPresetList writes the page number and page count into it.
    pageLabel = new Label (1, {});
    pageLabel->setBounds (92, 699, 150, 12);
    pageLabel->setColour (juce::Label::textColourId, textColour);
    browserPage->addAndMakeVisible (pageLabel);

    // A toggling button is lit while its toggle state is off, so learn mode on is the event that
    // switches it off.
    button (synth, 913, 5,
            { ids::midiLearnButton, "button-midi-learn.png",
              "Toggle MIDI Learn on/off.\n\nWhen on, click on one of Polyra's controls to assign it to the next incoming "
              "MIDI CC number." },
            4, true, ids::midiLearnModeOn, ids::midiLearnModeOff);
    button (browserPage, 911, 6, { ids::showProfileDialog, "button-profile.png", "Edit your public profile." });

    createNameLine (synth, 0);
    createNameLine (browserPage, 1);
    postProgramName();

    // Added after the other children of the page, so it lies in front where they overlap: the page
    // label spans 92 to 242 and this panel begins at 216.
    progressPanel = new ProgressPanel (this);
    progressPanel->setTopLeftPosition (216, 696);
    browserPage->addChildComponent (progressPanel);
    progressPanel->setVisible (false);
}

// Builds one page's program name with an arrow on either side. Side 0 is the synth page and side 1
// the browser page; it selects the slots that getNameDisplay and getTopButton read.
void AudioEditor::createNameLine (juce::Component* page, int side)
{
    // Centres a display 202 pixels wide. In a window 975 wide, x is 386, the previous arrow sits
    // at 371, and the next arrow at 588, exactly where the display ends.
    const int x = (editorWidth - 202) / 2;
    auto* display = new PresetNameDisplay (this, {});
    display->setTopLeftPosition (x, 4);
    page->addAndMakeVisible (display);
    nameDisplays[(size_t) side] = display;

    const struct { int actionId, x; const char* image; const char* help; } arrows[] = {
        { eventids::previousPreset, x - 15, "button-previous-preset.png",
          "Load previous preset, according to your preset filter settings." },
        { eventids::nextPreset, (editorWidth + 202) / 2, "button-next-preset.png",
          "Load next preset, according to your preset filter settings." } };
    for (int a = 0; a < 2; ++a)
    {
        const auto png = resources::find (arrows[a].image);
        // Each side owns two neighbouring slots: 0 and 1 for the synth page, 2 and 3 for the
        // browser page, previous before next.
        nameLineButtons[(size_t) (2 * side + a)] = addButton (arrows[a].x, 4, png.data, (int) png.size, arrows[a].actionId, 0,
                                                              page, arrows[a].help, 3, false, false, 0, 0);
    }
}

// Both name lines show it at the dispatcher's first tick, marked when the sound was changed.
void AudioEditor::postProgramName()
{
    auto& p = getOwner();
    auto name = p.getProgramName (0);
    // The star goes into this copy of the name only: a changed "Bass" is shown as "Bass*" while
    // the program keeps the name "Bass".
    if (p.documentModified.load())
        name << "*";
    postStringEvent (eventids::programNameChanged, name);
}

ButtonControl* AudioEditor::getTopButton (int actionId, bool onBrowserPage) const noexcept
{
    // Both pages have arrows with these same two ids, so an id alone can't tell them apart and
    // they are kept out of topButtons. Next on the browser page gives slot 2 + 1 = 3.
    if (actionId == eventids::previousPreset || actionId == eventids::nextPreset)
        return nameLineButtons[(size_t) ((onBrowserPage ? 2 : 0) + (actionId == eventids::nextPreset ? 1 : 0))];
    // For the other ids the first match counts, and onBrowserPage plays no part.
    for (auto* b : topButtons)
        if (b->getActionId() == actionId)
            return b;
    return nullptr;
}

PresetNameDisplay* AudioEditor::getNameDisplay (bool onBrowserPage) const noexcept
{
    return nameDisplays[onBrowserPage ? 1 : 0];
}

PresetLine* AudioEditor::getPresetRow (int row) const noexcept
{
    // Rows run from 0 to 25; a number outside that range gives null.
    return row >= 0 && row < numPresetRows ? presetRows[(size_t) row] : nullptr;
}
} // namespace vn
