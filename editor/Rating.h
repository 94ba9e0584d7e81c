#pragma once

#include "controls/Control.h"

namespace vn
{
class PresetLine;

/*  The user's stars of one browser row (0 to 6, 0 = not rated), 86 x 14. Shown: the user's
    orange stars, or while he has none the community's grey ones, or "Too few ratings"; under the
    mouse all six with the user's lit. A click sets the rating (clicking the lit rating clears
    it), a drag sets 1 to 6; each change goes through the row.
*/
class Rating : public Control
{
public:
    Rating (ControlEditor* owner, PresetLine* row, const juce::String& helpText);
    ~Rating() override;

    void setRatings (int userRating, float communityRating);
    int getUserRating() const noexcept { return userRating; }
    float getCommunityRating() const noexcept { return communityRating; }

    // The stars a press at local x gives: (x * 6) / width + 1, truncated toward zero.
    int starsAt (int x) const noexcept;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    void change (int stars);

    int userRating = 0;
    float communityRating = 0.0f;
    PresetLine* owner;
    juce::Image starStrip;
    juce::Image greyStars;
};

// The community's stars only, for the details panel.
class RatingCommunity : public Control
{
public:
    RatingCommunity (ControlEditor* owner, const juce::String& helpText);
    ~RatingCommunity() override;

    void setRating (float stars);
    float getRating() const noexcept { return rating; }

    void paint (juce::Graphics& g) override;

private:
    float rating = 0.0f;
    juce::Image greyStars;
};
} // namespace vn
