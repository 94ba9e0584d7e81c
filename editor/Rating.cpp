/*
 * Draws star ratings by copying the left part of a picture band, and turns mouse positions into
 * ratings. Presses and drags go through starsAt and then change, which tells the row before it
 * updates its own value and repaints. setRatings only stores and repaints, so filling a row from
 * outside sends nothing back to it.
 */
#include "editor/Rating.h"

#include "controls/BuiltInImage.h"
#include "controls/Font.h"
#include "controls/Palette.h"
#include "editor/PresetLine.h"

namespace vn
{
namespace
{
constexpr int bandHeight = 14;

void paintTooFewRatings (juce::Graphics& g)
{
    g.setFont (Font (1, juce::Font::plain));
    g.setColour (disabledTextColour);
    g.drawSingleLineText ("Too few ratings", 1, 11);
}

// The left `width` pixels of the picture's band, drawn unscaled at the top left.
void drawLeftPart (juce::Graphics& g, const juce::Image& picture, int band, int width, int height)
{
    if (width > 0)
        g.drawImage (picture, 0, 0, width, height, 0, band * bandHeight, width, height);
}

// int(width * stars / 6.0), truncated.
int widthFor (int width, float stars)
{
    // At width 86 and 3.5 stars this is 50.17, so 50 pixels.
    return static_cast<int> (width * static_cast<double> (stars) / 6.0);
}
} // namespace

Rating::Rating (ControlEditor* ownerEditor, PresetLine* row, const juce::String& helpText)
    : Control (ownerEditor, helpText),
      owner (row),
      starStrip (builtInImage ("star-strip.png")),
      greyStars (builtInImage ("grey-stars.png"))
{
    setSize (starStrip.getWidth(), bandHeight);
}

Rating::~Rating()
{
    deleteAllChildren();
}

void Rating::setRatings (int user, float community)
{
    userRating = user;
    communityRating = community;
    repaint();
}

int Rating::starsAt (int x) const noexcept
{
    const int w = juce::jmax (1, getWidth());
    // At width 86, x 14 gives 1, x 15 gives 2 and x 85 gives 6. From x 86 on it gives 7 or more,
    // so callers clamp the result.
    return (x * 6) / w + 1;
}

void Rating::change (int stars)
{
    if (owner != nullptr)
        owner->setUserRating (stars);
    userRating = stars;
    repaint();
}

void Rating::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void Rating::mouseExit (const juce::MouseEvent&)
{
    repaint();
}

void Rating::mouseDown (const juce::MouseEvent& event)
{
    int v = juce::jmin (starsAt (event.getEventRelativeTo (this).x), 6);
    if (v == userRating)
        v = 0;
    change (v);
}

void Rating::mouseDrag (const juce::MouseEvent& event)
{
    // A drag can leave the control on either side, so both ends are clamped; 0 is out of reach
    // here.
    const int v = juce::jlimit (1, 6, starsAt (event.getEventRelativeTo (this).x));
    // Movement within one star sends nothing to the row.
    if (v != userRating)
        change (v);
}

void Rating::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    // Under the mouse the user's rating picks the band of the strip. Otherwise band 6 is cut to
    // the rated part: 4 stars at width 86 show 57 pixels.
    if (isMouseOver (true))
        drawLeftPart (g, starStrip, juce::jlimit (0, 6, userRating), w, h);
    else if (userRating > 0)
        drawLeftPart (g, starStrip, 6, (w * juce::jmin (userRating, 6)) / 6, h);
    else if (communityRating == 0.0f)
        paintTooFewRatings (g);
    else
        drawLeftPart (g, greyStars, 0, juce::jmin (w, widthFor (w, communityRating)), h);
}

RatingCommunity::RatingCommunity (ControlEditor* ownerEditor, const juce::String& helpText)
    : Control (ownerEditor, helpText), greyStars (builtInImage ("grey-stars.png"))
{
}

RatingCommunity::~RatingCommunity()
{
    deleteAllChildren();
}

void RatingCommunity::setRating (float stars)
{
    rating = stars;
    repaint();
}

void RatingCommunity::paint (juce::Graphics& g)
{
    // Exactly 0 stands for no rating. The width below comes from the picture, so the control's own
    // width does not scale the stars.
    if (rating == 0.0f)
        paintTooFewRatings (g);
    else
        drawLeftPart (g, greyStars, 0, juce::jmin (greyStars.getWidth(), widthFor (greyStars.getWidth(), rating)), getHeight());
}
} // namespace vn
