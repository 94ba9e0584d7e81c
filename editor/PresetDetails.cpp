/*
 * Shows one preset together with its author's profile. The constructor builds the child components
 * once, and setDetails refills them for each preset or hides the panel. Each profile link has a
 * button and a dimmed image in the same spot, of which one is visible. A click is traced back to
 * its link by comparing button addresses, and the address stored by setDetails goes to the link
 * opener.
 */
#include "editor/PresetDetails.h"

#include "controls/AudioEditorBase.h"
#include "controls/Button.h"
#include "controls/ButtonControl.h"
#include "controls/ImagePanel.h"
#include "controls/Label.h"
#include "controls/Palette.h"
#include "controls/ScrollableText.h"
#include "core/Resources.h"
#include "core/UrlLauncher.h"
#include "editor/ProfileImage.h"
#include "editor/ProfileLinks.h"
#include "editor/Rating.h"
#include "presets/Preset.h"

namespace vn
{
namespace
{
// The position is the link's index everywhere: in the buttons, the addresses and the array in
// setDetails. The name also forms the image names, such as "link-website.png" and
// "link-website-off.png".
const char* const linkNames[] = { "website", "soundcloud", "facebook", "twitter" };

Label* makeLabel (juce::Component& parent, int x, int y, int w, int h)
{
    auto* label = new Label (1, "");
    label->setBounds (x, y, w, h);
    label->setColour (juce::Label::textColourId, textColour);
    parent.addAndMakeVisible (label);
    return label;
}
} // namespace

// Starts with an opener of its own, so links work even if setLinkOpener is not called.
PresetDetails::PresetDetails (AudioEditorBase* editor)
    : linkOpener ([] (const juce::String& address) { UrlLauncher().open (address); })
{
    setSize (305, 300);
    nameLabel = makeLabel (*this, 88, 2, 224, 14);
    authorLabel = makeLabel (*this, 88, 26, 224, 14);
    for (int link = 0; link < numProfileLinks; ++link)
    {
        const juce::String name (linkNames[link]);
        const auto on = resources::find (("link-" + name + ".png").toRawUTF8());
        auto* button = new ButtonControl (editor, on.data, static_cast<int> (on.size), 0, 0, {}, 2, false, 0, 0, -1);
        button->setTopLeftPosition (88 + 21 * link, 49);
        button->addButtonListener (this);
        // Hidden at first while the dimmed image is shown, which matches a profile without links.
        addChildComponent (button);
        linkButtons[(size_t) link] = button;

        const auto off = resources::find (("link-" + name + "-off.png").toRawUTF8());
        auto* dim = new ImagePanel (editor, off.data, static_cast<int> (off.size));
        dim->setOpaque (false);
        dim->setTopLeftPosition (88 + 21 * link, 49);
        addAndMakeVisible (dim);
        linkOffImages[(size_t) link] = dim;
    }
    teaserText = new ScrollableText (editor, {}, 1);
    teaserText->setBounds (88, 74, 196, 120);
    addAndMakeVisible (teaserText);
    profileImage = new ProfileImage (editor);
    profileImage->setTopLeftPosition (0, 74);
    addAndMakeVisible (profileImage);
    dateLabel = makeLabel (*this, 88, 201, 140, 14);
    tagLabel = makeLabel (*this, 88, 225, 80, 14);
    ratingCommunity = new RatingCommunity (editor, {});
    ratingCommunity->setBounds (178, 228, 200, 14);
    addAndMakeVisible (ratingCommunity);
}

PresetDetails::~PresetDetails()
{
    // The children were created with new and are owned by this panel; the member pointers must not
    // be deleted anywhere else.
    deleteAllChildren();
}

juce::String PresetDetails::foldApostrophes (const juce::String& teaser)
{
    // Two passes, because one merely halves a run: four apostrophes become two, then one. A single
    // apostrophe is left alone.
    return teaser.replace ("''", "'").replace ("''", "'");
}

void PresetDetails::setDetails (const Preset* preset, const juce::String& teaser, const juce::String& imageHash,
                                const juce::String& website, const juce::String& soundcloud, const juce::String& facebook,
                                const juce::String& twitter)
{
    // Only hides the panel; the old texts stay until the next preset replaces them.
    if (preset == nullptr)
    {
        setVisible (false);
        return;
    }
    nameLabel->setText (preset->name, juce::dontSendNotification);
    authorLabel->setText (preset->author, juce::dontSendNotification);
    teaserText->setText (foldApostrophes (teaser));
    dateLabel->setText (preset->createdOn, juce::dontSendNotification);
    tagLabel->setText (tagDisplayName (preset->communityTag), juce::dontSendNotification);
    ratingCommunity->setRating (preset->communityRating);
    setVisible (true);
    profileImage->setImageHash (imageHash);

    // Must list the links in the order of linkNames, or a button would open another link's
    // address.
    const juce::String stored[] = { website, soundcloud, facebook, twitter };
    for (int link = 0; link < numProfileLinks; ++link)
    {
        const auto& text = stored[link];
        auto& address = linkAddresses[(size_t) link];
        address = profileLinkAddress (link, text);
        const bool present = text.isNotEmpty();
        // The help text shows the full address that a click opens, not the text as stored.
        if (present)
            linkButtons[(size_t) link]->setHelpText (address);
        linkButtons[(size_t) link]->setVisible (present);
        linkOffImages[(size_t) link]->setVisible (! present);
    }
}

void PresetDetails::buttonClicked (juce::Button* button)
{
    // The listener receives the inner juce::Button, so the comparison is with getButton() and not
    // with the ButtonControl around it.
    for (int link = 0; link < numProfileLinks; ++link)
        if (button == &linkButtons[(size_t) link]->getButton())
        {
            // Without an opener or an address the click has no effect.
            if (linkOpener != nullptr && linkAddresses[(size_t) link].isNotEmpty())
                linkOpener (linkAddresses[(size_t) link]);
            return;
        }
}
} // namespace vn
