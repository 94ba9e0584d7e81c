/*
 * Shows the progress of a sync as a bar, a status text and a cancel button, and asks for a refresh
 * of the preset list as the sync advances. setProgress stores the fraction in the bar, raises a
 * flag and requests a repaint; the panel's next paint turns that flag into one event.
 */
#include "controls/ProgressPanel.h"

#include "controls/BuiltInImage.h"

#include "controls/Label.h"
#include "controls/Palette.h"
#include "core/EventIds.h"

namespace vn
{
namespace
{
const char* const cancelHelp =
    "Cancel syncing with the server database.\n\nNew presets will only be added if you do not cancel and if you do "
    "not unload the plugin while syncing. Syncing runs in the background, you can continue doing music or editing "
    "presets and you can close the plugin interface while syncing.";
}

ProgressBar::ProgressBar (ControlEditor* owner) : Control (owner, {})
{
    // Opaque tells JUCE to skip what lies behind, which holds because paint fills the whole area
    // first.
    setOpaque (true);
}

void ProgressBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1e1e1e));
    g.setColour (juce::Colour (0xffee7105));
    // The width is cut to whole pixels: 0.5 of a 219-pixel bar fills 109.
    g.fillRect (0, 0, (int) ((float) getWidth() * fillFraction), getHeight());
}

ProgressPanel::ProgressPanel (ControlEditor* owner) : Control (owner, {})
{
    bar = std::make_unique<ProgressBar> (owner);
    bar->setBounds (0, 8, 219, 2);

    cancelButton = makeBuiltInButtonControl (owner, "cross-button.png", eventids::cancelSync, -1, cancelHelp);
    cancelButton->setTopLeftPosition (229, 4);

    statusLabel = std::make_unique<Label> (1, juce::String());
    statusLabel->setColour (juce::Label::textColourId, textColour);
    statusLabel->setJustificationType (juce::Justification::bottomLeft);
    statusLabel->setBounds (cancelButton->getWidth() + 234, 0, 191, 15);

    addAndMakeVisible (*bar);
    addAndMakeVisible (*cancelButton);
    addAndMakeVisible (*statusLabel);
    setSize (418, 22);
    // The base version is named because the override only switches the children. The panel must
    // stay visible itself, or none of them could show.
    juce::Component::setVisible (true);
    bar->setVisible (false);
    statusLabel->setVisible (false);
    cancelButton->setVisible (false);
}

// Defined here because the header only forward-declares ButtonControl, and unique_ptr needs the
// full type to delete it.
ProgressPanel::~ProgressPanel() = default;

void ProgressPanel::setVisible (bool show)
{
    bar->setVisible (show);
    statusLabel->setVisible (show);
    // Hiding takes the cancel button along, but showing does not bring it back;
    // setCancelButtonVisible does that.
    if (! show)
        cancelButton->setVisible (false);
}

void ProgressPanel::setCancelButtonVisible (bool show)
{
    cancelButton->setVisible (show);
}

void ProgressPanel::setProgress (float fraction)
{
    bar->fillFraction = fraction;
    bar->repaint();
    progressChanged = true;
    repaint();
}

void ProgressPanel::setStatusText (const juce::String& text)
{
    statusLabel->setText (text, juce::dontSendNotification);
}

void ProgressPanel::restoreBarSize()
{
    bar->setSize (219, 2);
}

void ProgressPanel::paint (juce::Graphics&)
{
    if (progressChanged)
    {
        // Several setProgress calls before one paint merge into a single event. Clearing the flag
        // first keeps a change made in response from being lost.
        progressChanged = false;
        postActionEvent (eventids::refreshPresetList);
    }
}
} // namespace vn
