#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace vn
{
class AudioEditorBase;
class ButtonControl;
class ImagePanel;
class Label;
class Preset;
class ProfileImage;
class RatingCommunity;
class ScrollableText;

/*  The browser page's panel of one preset with its author's profile (305 x 300): name, author,
    picture, teaser, link buttons (a dim sign where a link is missing), date, community tag and
    community rating. A link button opens its address in the web browser.
*/
class PresetDetails : public juce::Component, public juce::Button::Listener
{
public:
    explicit PresetDetails (AudioEditorBase* editor);
    ~PresetDetails() override;

    // Null hides the panel.
    void setDetails (const Preset* preset, const juce::String& teaser, const juce::String& imageHash,
                     const juce::String& website, const juce::String& soundcloud, const juce::String& facebook,
                     const juce::String& twitter);

    void buttonClicked (juce::Button* button) override;
    void buttonStateChanged (juce::Button*) override {}

    // Where a clicked link's address goes; the web browser, through vn::UrlLauncher, unless replaced.
    void setLinkOpener (std::function<void (const juce::String&)> opener) { linkOpener = std::move (opener); }

    Label& getNameLabel() const noexcept { return *nameLabel; }
    Label& getAuthorLabel() const noexcept { return *authorLabel; }
    Label& getDateLabel() const noexcept { return *dateLabel; }
    Label& getTagLabel() const noexcept { return *tagLabel; }
    ScrollableText& getTeaserText() const noexcept { return *teaserText; }
    ProfileImage& getProfileImage() const noexcept { return *profileImage; }
    RatingCommunity& getRatingCommunity() const noexcept { return *ratingCommunity; }
    ButtonControl& getLinkButton (int link) const { return *linkButtons[(size_t) link]; }
    ImagePanel& getLinkOffImage (int link) const { return *linkOffImages[(size_t) link]; }
    const juce::String& getLinkAddress (int link) const { return linkAddresses[(size_t) link]; }

    // Doubled apostrophes as the text was stored, folded twice ("''''" becomes "'").
    static juce::String foldApostrophes (const juce::String& teaser);

private:
    Label* nameLabel;
    Label* authorLabel;
    std::array<ButtonControl*, 4> linkButtons {};
    std::array<ImagePanel*, 4> linkOffImages {};
    ScrollableText* teaserText;
    ProfileImage* profileImage;
    Label* dateLabel;
    Label* tagLabel;
    RatingCommunity* ratingCommunity;
    std::array<juce::String, 4> linkAddresses;
    std::function<void (const juce::String&)> linkOpener;
};
} // namespace vn
