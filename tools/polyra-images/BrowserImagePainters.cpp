// The pictures of the preset browser: rating stars, the row's buttons, markers and badge.
#include "ImagePainters.h"

#include <cmath>

namespace vn::images
{
namespace
{
// Shared by the painters below, so that the same state has the same colour in each picture.
const juce::Colour starOrange { 0xffec7811 };
const juce::Colour starGrey { 0xff5a5a5a };
const juce::Colour iconGrey { 0xffa0a0a0 };
const juce::Colour figureDim { 0xff6a6a6a };
const juce::Colour fieldFill { 0xff1d1d1d };
const juce::Colour fieldEdge { 0xff4e4e4e };

// The inner radius is 0.45 of the outer one, 2.7 for a star of radius 6, and angle 0 makes one tip
// point straight up.
juce::Path starPath (float cx, float cy, float outer)
{
    juce::Path p;
    p.addStar ({ cx, cy }, 5, outer * 0.45f, outer, 0.0f);
    return p;
}

// Six stars across the frame, the first `lit` of them orange.
void paintStars (juce::Graphics& g, const juce::Rectangle<int>& frame, int lit)
{
    // A frame 86 wide gives cells of about 14.3. A star is up to 12 wide and sits in the middle of
    // its cell, so neighbours do not touch.
    const float cell = static_cast<float> (frame.getWidth()) / 6.0f;
    for (int i = 0; i < 6; ++i)
    {
        // With lit = 0 all stars are grey, with 6 all are orange.
        g.setColour (i < lit ? starOrange : starGrey);
        g.fillPath (starPath (static_cast<float> (frame.getX()) + cell * (static_cast<float> (i) + 0.5f),
                              static_cast<float> (frame.getY()) + 7.0f, 6.0f));
    }
}

juce::Colour inkFor (bool orange) { return orange ? starOrange : iconGrey; }

// A small tree: a trunk with three round crowns.
void paintTree (juce::Graphics& g, const juce::Rectangle<int>& frame, int index)
{
    const auto f = frame.toFloat();
    g.setColour (inkFor (index == 1));
    // The trunk covers y 9 to 16 of a frame 17 high. The crowns share its colour, so their
    // overlaps do not show.
    g.fillRect (f.getCentreX() - 1.0f, f.getY() + 9.0f, 2.0f, 7.0f);
    g.fillEllipse (f.getCentreX() - 3.5f, f.getY() + 1.0f, 7.0f, 7.0f);
    g.fillEllipse (f.getX() + 1.0f, f.getY() + 5.0f, 6.0f, 6.0f);
    g.fillEllipse (f.getRight() - 7.0f, f.getY() + 5.0f, 6.0f, 6.0f);
}

// A dark rounded field with a down arrow at the right; orange edge and arrow when hovered.
void paintTagField (juce::Graphics& g, const juce::Rectangle<int>& frame, int index)
{
    // Moving in by half a pixel centres the one-pixel outline on whole pixels, which keeps it
    // sharp and inside the frame.
    const auto r = frame.toFloat().reduced (0.5f);
    g.setColour (fieldFill);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (index == 1 ? starOrange : fieldEdge);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    // The arrow is placed from the right edge, so the same painter serves fields of different
    // widths.
    const float cx = static_cast<float> (frame.getRight()) - 7.0f, cy = static_cast<float> (frame.getCentreY());
    juce::Path arrow;
    arrow.addTriangle (cx - 3.0f, cy - 1.5f, cx + 3.0f, cy - 1.5f, cx, cy + 2.5f);
    g.setColour (inkFor (index == 1));
    g.fillPath (arrow);
}

// Draws in the current colour, so the caller must set it first. The figure hangs down from top and
// is 11 * scale high: a head of 4, a gap of 1 and a body of 6.
void paintPerson (juce::Graphics& g, float cx, float top, float scale)
{
    g.fillEllipse (cx - 2.0f * scale, top, 4.0f * scale, 4.0f * scale);
    g.fillRoundedRectangle (cx - 3.5f * scale, top + 5.0f * scale, 7.0f * scale, 6.0f * scale, 2.0f * scale);
}

// Private switch bands: one person grey, one person orange, two people grey, two people orange.
void paintPrivate (juce::Graphics& g, const juce::Rectangle<int>& frame, int index)
{
    const auto f = frame.toFloat();
    // The index carries two choices: odd means orange, 2 and above means two people. Index 3 is
    // thus two people in orange.
    g.setColour (inkFor ((index % 2) == 1));
    if (index < 2)
        paintPerson (g, f.getCentreX(), f.getY() + 2.0f, 1.0f);
    else
    {
        // Two full-size bodies of 7 would not fit side by side in the 13-pixel frame. At 0.8 each
        // is 5.6 wide, and they overlap slightly in the middle.
        paintPerson (g, f.getX() + 4.0f, f.getY() + 3.0f, 0.8f);
        paintPerson (g, f.getRight() - 4.0f, f.getY() + 3.0f, 0.8f);
    }
}

// A cross: grey, orange when hovered, bright when pressed.
void paintDelete (juce::Graphics& g, const juce::Rectangle<int>& frame, int index)
{
    const auto c = frame.toFloat().getCentre();
    g.setColour (index == 0 ? iconGrey : index == 1 ? starOrange : juce::Colour (0xffffa24a));
    g.drawLine (c.x - 3.5f, c.y - 3.5f, c.x + 3.5f, c.y + 3.5f, 1.8f);
    g.drawLine (c.x - 3.5f, c.y + 3.5f, c.x + 3.5f, c.y - 3.5f, 1.8f);
}

// The colour is fixed, as a marker has a single frame and no hover state. Two figures mark an
// ancestor and one marks a child, as the recipes below choose.
void paintMarker (juce::Graphics& g, const juce::Rectangle<int>& frame, bool two)
{
    const auto f = frame.toFloat();
    g.setColour (figureDim);
    if (two)
    {
        paintPerson (g, f.getX() + 5.0f, f.getY() + 3.0f, 0.9f);
        paintPerson (g, f.getRight() - 5.0f, f.getY() + 3.0f, 0.9f);
    }
    else
        paintPerson (g, f.getCentreX(), f.getY() + 3.0f, 0.9f);
}

// A grey medal: a ribbon and a disc.
void paintBadge (juce::Graphics& g, const juce::Rectangle<int>& frame, int)
{
    const auto f = frame.toFloat();
    g.setColour (juce::Colour (0xff6e6e6e));
    g.fillRect (f.getX() + 2.0f, f.getY() + 1.0f, 2.0f, 6.0f);
    g.fillRect (f.getRight() - 4.0f, f.getY() + 1.0f, 2.0f, 6.0f);
    g.setColour (juce::Colour (0xff9a9a9a));
    // Drawn after the ribbons, whose lower ends it covers: they reach down to 7 and the disc
    // starts at 6.
    g.fillEllipse (f.getX() + 1.0f, f.getY() + 6.0f, 8.0f, 8.0f);
}
// The default profile picture: a grey head and shoulders on a dark ground.
void paintDefaultProfile (juce::Graphics& g, const juce::Rectangle<int>& frame, int)
{
    const auto f = frame.toFloat();
    g.setColour (juce::Colour (0xff202020));
    g.fillRect (f);
    g.setColour (juce::Colour (0xff5c5c5c));
    g.fillEllipse (f.getCentreX() - 14.0f, f.getY() + 14.0f, 28.0f, 30.0f);
    // The body reaches from 50 to 90 in a picture 80 high, so its lower rounded corners fall
    // outside and the shoulders run off the bottom edge.
    g.fillRoundedRectangle (f.getCentreX() - 28.0f, f.getY() + 50.0f, 56.0f, 40.0f, 18.0f);
}

// Link signs: 0 house, 1 cloud, 2 the letter f, 3 bird; grey, orange or dim.
void paintLinkSign (juce::Graphics& g, const juce::Rectangle<int>& frame, int sign, juce::Colour ink)
{
    const auto f = frame.toFloat();
    const float cx = f.getCentreX(), cy = f.getCentreY();
    g.setColour (ink);
    // The parts of a sign are gathered in one path and filled once, so overlapping shapes such as
    // the three ellipses of the cloud merge into one figure.
    juce::Path p;
    if (sign == 0)
    {
        p.addTriangle (cx - 6.0f, cy - 1.0f, cx + 6.0f, cy - 1.0f, cx, cy - 7.0f);
        p.addRectangle (cx - 4.0f, cy - 1.0f, 8.0f, 7.0f);
    }
    else if (sign == 1)
    {
        p.addEllipse (cx - 7.0f, cy - 1.0f, 7.0f, 6.0f);
        p.addEllipse (cx - 3.0f, cy - 5.0f, 8.0f, 8.0f);
        p.addEllipse (cx + 1.0f, cy - 1.0f, 7.0f, 6.0f);
    }
    else if (sign == 2)
    {
        p.addRectangle (cx - 2.0f, cy - 5.0f, 2.5f, 12.0f);
        p.addRectangle (cx - 2.0f, cy - 6.0f, 6.0f, 2.5f);
        p.addRectangle (cx - 4.0f, cy - 1.0f, 7.0f, 2.0f);
    }
    else
    {
        p.addEllipse (cx - 5.0f, cy - 3.0f, 9.0f, 7.0f);
        p.addEllipse (cx + 2.0f, cy - 6.0f, 5.0f, 5.0f);
        // The beak ends at cx + 9, exactly the right edge of the 18-pixel frame, so the bird
        // cannot grow to that side.
        p.addTriangle (cx + 6.0f, cy - 4.5f, cx + 9.0f, cy - 3.5f, cx + 6.0f, cy - 2.5f);
    }
    g.fillPath (p);
}

void paintLink (juce::Graphics& g, const juce::Rectangle<int>& frame, int index, int sign)
{
    paintLinkSign (g, frame, sign, index == 0 ? iconGrey : starOrange);
}

// A dialog button with a caption in two bands: grey field, then orange edge and text.
void paintCaption (juce::Graphics& g, const juce::Rectangle<int>& frame, int index, const juce::String& caption)
{
    const auto r = frame.toFloat().reduced (0.5f);
    g.setColour (fieldFill);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (index == 1 ? starOrange : fieldEdge);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (inkFor (index == 1));
    g.setFont (10.0f);
    // The final false turns off the ellipsis, so a caption has to fit the width of its button.
    g.drawText (caption, frame, juce::Justification::centred, false);
}
} // namespace

// Appends to the list and keeps what is already in it. The sizes are those of the whole strip: 98
// high with 7 frames makes 14 for each, so a height has to stay a multiple of the frame count.
void addBrowserImages (std::vector<ImageRecipe>& recipes)
{
    // The frame index serves directly as the number of lit stars, and 0 to 6 makes seven frames.
    recipes.push_back ({ "star-strip.png", 86, 98, 7, false, paintStars });
    recipes.push_back ({ "grey-stars.png", 86, 14, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintStars (g, f, 0); } });
    recipes.push_back ({ "button-family-tree.png", 14, 34, 2, false, paintTree });
    recipes.push_back ({ "menu-tag.png", 95, 34, 2, false, paintTagField });
    recipes.push_back ({ "menu-filter-bar.png", 113, 34, 2, false, paintTagField });
    recipes.push_back ({ "switch-private.png", 13, 64, 4, false, paintPrivate });
    recipes.push_back ({ "button-delete.png", 11, 48, 3, false, paintDelete });
    recipes.push_back ({ "marker-ancestor.png", 16, 16, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintMarker (g, f, true); } });
    recipes.push_back ({ "marker-child.png", 16, 16, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintMarker (g, f, false); } });
    recipes.push_back ({ "badge-verified.png", 10, 16, 1, false, paintBadge });

    recipes.push_back ({ "profile-default.png", 80, 80, 1, false, paintDefaultProfile });
    // The position in this table is the sign number passed to paintLinkSign, so reordering the
    // rows would put the wrong sign into a file.
    const struct { const char* on; const char* off; } links[] = {
        { "link-website.png", "link-website-off.png" }, { "link-soundcloud.png", "link-soundcloud-off.png" },
        { "link-facebook.png", "link-facebook-off.png" }, { "link-twitter.png", "link-twitter-off.png" } };
    for (int sign = 0; sign < 4; ++sign)
    {
        // sign is captured by value, because the painter is kept in the recipe after the loop
        // variable is gone.
        recipes.push_back ({ links[sign].on, 18, 32, 2, false,
                           [sign] (juce::Graphics& g, const juce::Rectangle<int>& f, int i) { paintLink (g, f, i, sign); } });
        // The off picture has a single frame and takes its ink directly, so it skips paintLink and
        // its choice of colour by index.
        recipes.push_back ({ links[sign].off, 18, 16, 1, false,
                           [sign] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintLinkSign (g, f, sign, figureDim.darker (0.3f)); } });
    }
    recipes.push_back ({ "button-add-image.png", 73, 34, 2, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int i) { paintCaption (g, f, i, "Add Image"); } });
    recipes.push_back ({ "button-delete-image.png", 73, 34, 2, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int i) { paintCaption (g, f, i, "Delete Image"); } });
}
} // namespace vn::images
