// The pictures of the preset browser: rating stars, the row's buttons, markers and badge.
#include "ImagePainters.h"

#include <cmath>

namespace vn::images
{
namespace
{
const juce::Colour starOrange { 0xffec7811 };
const juce::Colour starGrey { 0xff5a5a5a };
const juce::Colour iconGrey { 0xffa0a0a0 };
const juce::Colour figureDim { 0xff6a6a6a };
const juce::Colour fieldFill { 0xff1d1d1d };
const juce::Colour fieldEdge { 0xff4e4e4e };

juce::Path starPath (float cx, float cy, float outer)
{
    juce::Path p;
    p.addStar ({ cx, cy }, 5, outer * 0.45f, outer, 0.0f);
    return p;
}

// Six stars across the frame, the first `lit` of them orange.
void paintStars (juce::Graphics& g, const juce::Rectangle<int>& frame, int lit)
{
    const float cell = static_cast<float> (frame.getWidth()) / 6.0f;
    for (int i = 0; i < 6; ++i)
    {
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
    g.fillRect (f.getCentreX() - 1.0f, f.getY() + 9.0f, 2.0f, 7.0f);
    g.fillEllipse (f.getCentreX() - 3.5f, f.getY() + 1.0f, 7.0f, 7.0f);
    g.fillEllipse (f.getX() + 1.0f, f.getY() + 5.0f, 6.0f, 6.0f);
    g.fillEllipse (f.getRight() - 7.0f, f.getY() + 5.0f, 6.0f, 6.0f);
}

// A dark rounded field with a down arrow at the right; orange edge and arrow when hovered.
void paintTagField (juce::Graphics& g, const juce::Rectangle<int>& frame, int index)
{
    const auto r = frame.toFloat().reduced (0.5f);
    g.setColour (fieldFill);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (index == 1 ? starOrange : fieldEdge);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    const float cx = static_cast<float> (frame.getRight()) - 7.0f, cy = static_cast<float> (frame.getCentreY());
    juce::Path arrow;
    arrow.addTriangle (cx - 3.0f, cy - 1.5f, cx + 3.0f, cy - 1.5f, cx, cy + 2.5f);
    g.setColour (inkFor (index == 1));
    g.fillPath (arrow);
}

void paintPerson (juce::Graphics& g, float cx, float top, float scale)
{
    g.fillEllipse (cx - 2.0f * scale, top, 4.0f * scale, 4.0f * scale);
    g.fillRoundedRectangle (cx - 3.5f * scale, top + 5.0f * scale, 7.0f * scale, 6.0f * scale, 2.0f * scale);
}

// Private switch bands: one person grey, one person orange, two people grey, two people orange.
void paintPrivate (juce::Graphics& g, const juce::Rectangle<int>& frame, int index)
{
    const auto f = frame.toFloat();
    g.setColour (inkFor ((index % 2) == 1));
    if (index < 2)
        paintPerson (g, f.getCentreX(), f.getY() + 2.0f, 1.0f);
    else
    {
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
    g.fillEllipse (f.getX() + 1.0f, f.getY() + 6.0f, 8.0f, 8.0f);
}
} // namespace

void addBrowserImages (std::vector<ImageSpec>& specs)
{
    specs.push_back ({ "star-strip.png", 86, 98, 7, false, paintStars });
    specs.push_back ({ "grey-stars.png", 86, 14, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintStars (g, f, 0); } });
    specs.push_back ({ "button-family-tree.png", 14, 34, 2, false, paintTree });
    specs.push_back ({ "menu-tag.png", 95, 34, 2, false, paintTagField });
    specs.push_back ({ "menu-filter-bar.png", 113, 34, 2, false, paintTagField });
    specs.push_back ({ "switch-private.png", 13, 64, 4, false, paintPrivate });
    specs.push_back ({ "button-delete.png", 11, 48, 3, false, paintDelete });
    specs.push_back ({ "marker-ancestor.png", 16, 16, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintMarker (g, f, true); } });
    specs.push_back ({ "marker-child.png", 16, 16, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintMarker (g, f, false); } });
    specs.push_back ({ "badge-verified.png", 10, 16, 1, false, paintBadge });
}
} // namespace vn::images
