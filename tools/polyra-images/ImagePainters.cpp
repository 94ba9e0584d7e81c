/*
 * Paints control strips and two full page backgrounds with JUCE, as pictures made of one or more
 * equal frames. allImages builds the list of recipes, each giving a file name, the size of the
 * whole picture, the frame count, the direction in which the frames are laid out, and a callback
 * that paints one frame. render then turns one recipe into a picture by calling that callback once
 * per frame with the clip set to it. The painters keep no state of their own: they get the frame
 * in picture coordinates and an index that selects the look or value, so frames can be painted in
 * any order. The sizes in the recipes and the constants in the painters belong together and have
 * to be changed together.
 */
#include "ImagePainters.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vn::images
{
namespace
{
// The look: near-black page, dark panels, light grey text, the orange accent of the palette.
const juce::Colour pageColour { 0xff161616 };
const juce::Colour panelColour { 0xff232323 };
const juce::Colour panelEdgeColour { 0xff353535 };
const juce::Colour headingColour { 0xffc8c8c8 };
const juce::Colour labelColour { 0xffa8a8a8 };
// Darker than panelColour, so a value slot reads as a recess in its panel.
const juce::Colour slotColour { 0xff1a1a1a };
const juce::Colour accent { 0xffec7811 };
const juce::Colour accentBright { 0xffffa24a };
const juce::Colour controlFill { 0xff1d1d1d };
const juce::Colour controlHoverFill { 0xff2c2c2c };
const juce::Colour controlEdge { 0xff4e4e4e };
const juce::Colour iconColour { 0xffb0b0b0 };
// Used for the arrow of a disabled menu.
const juce::Colour dimColour { 0xff444444 };

constexpr float pi = 3.14159265358979f;
// Angles are in radians, clockwise from straight up, as JUCE arcs take them. The knob runs from
// -135 to +135 degrees, which leaves a 90 degree gap at the bottom.
constexpr float knobStart = -0.75f * pi, knobEnd = 0.75f * pi;

// Copied by value into the paint callbacks. The typeface pointers are reference counted, so the
// faces live as long as a recipe that uses them.
struct Faces
{
    juce::Typeface::Ptr regular, bold;

    // Heights are in pixels of the picture, as nothing here scales the graphics context.
    juce::Font font (float height, bool isBold = false) const
    {
        return juce::Font (isBold ? bold : regular).withHeight (height);
    }
};

juce::Rectangle<float> toFloat (const juce::Rectangle<int>& r) { return r.toFloat(); }

// The final false turns the ellipsis off: a text wider than its area loses its last characters
// without a sign, so areas have to be wide enough for their captions. Font and colour stay set on
// the context afterwards.
void drawText (juce::Graphics& g, const juce::Font& font, juce::Colour colour, const juce::String& text,
               juce::Rectangle<int> area, juce::Justification justification)
{
    g.setFont (font);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

//==============================================================================
// Knobs: a dark body with a bright pointer inside an arc that fills with the value. The
// alternative strip fills from the top centre (for bipolar values), the normal one from the left end.
void paintKnob (juce::Graphics& g, const juce::Rectangle<int>& frame, int index, bool fromCentre, bool enabled)
{
    // The strip has 121 frames, so the index runs from 0 to 120 and both ends of the range have a
    // frame. Index 60 gives 0.5 and with it angle 0, the pointer straight up.
    const float value = static_cast<float> (index) / 120.0f;
    const auto c = toFloat (frame).getCentre();
    const float angle = knobStart + value * (knobEnd - knobStart);
    // With the 3 pixel stroke the arc reaches 16.5 pixels from the centre, inside the 18 that half
    // a 36 pixel frame offers.
    const float arcRadius = 15.0f;

    juce::Path track;
    track.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, knobStart, knobEnd, true);
    g.setColour (enabled ? juce::Colour (0xff3c3c3c) : juce::Colour (0xff2c2c2c));
    g.strokePath (track, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Angle 0 is the top centre, so a bipolar knob fills to the left or the right from there.
    const float from = fromCentre ? 0.0f : knobStart;
    // No arc is drawn where the value sits at the starting point: index 0 of the normal strip and
    // index 60 of the centred one show the bare track. One step is about 0.039 radians, so the
    // tolerance absorbs rounding without hiding a real step.
    if (std::abs (angle - from) > 0.001f)
    {
        juce::Path arc;
        // The ends are put in rising order because a centred knob can lie on either side of 0.
        // Index 30 gives -0.375 pi, so the arc runs from there up to 0.
        arc.addCentredArc (c.x, c.y, arcRadius, arcRadius, 0.0f, juce::jmin (from, angle), juce::jmax (from, angle), true);
        g.setColour (enabled ? accent : juce::Colour (0xff5c5c5c));
        g.strokePath (arc, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    const float bodyRadius = 11.0f;
    const auto body = juce::Rectangle<float> (bodyRadius * 2.0f, bodyRadius * 2.0f).withCentre (c);
    // The gradient runs straight down the body, lighter at the top, and takes its ends from the
    // body's own edges so it follows a change of radius.
    g.setGradientFill (juce::ColourGradient (enabled ? juce::Colour (0xff555555) : juce::Colour (0xff363636), c.x, body.getY(),
                                             enabled ? juce::Colour (0xff2a2a2a) : juce::Colour (0xff222222), c.x, body.getBottom(), false));
    g.fillEllipse (body);
    g.setColour (juce::Colour (0xff0c0c0c));
    g.drawEllipse (body, 1.0f);

    // Unit vector towards the value. The y axis points down, hence the minus: index 0 is -135
    // degrees and gives about (-0.71, 0.71), the lower left.
    const float dx = std::sin (angle), dy = -std::cos (angle);
    g.setColour (enabled ? juce::Colour (0xfff4f4f4) : juce::Colour (0xff7a7a7a));
    // The pointer runs from 3 to 10 pixels off the centre and so stays within the body's radius of
    // 11.
    g.drawLine (c.x + dx * 3.0f, c.y + dy * 3.0f, c.x + dx * 10.0f, c.y + dy * 10.0f, 2.5f);
}

//==============================================================================
// Menus: a dark field with a small arrow at the right; hovered brighter with an orange edge,
// disabled flat and grey (bands: normal, hovered, disabled, disabled and hovered).
void paintMenu (juce::Graphics& g, const juce::Rectangle<int>& frame, int index)
{
    // The low bit means hovered and the upper half means disabled, so index 3 is both. The colour
    // choices below test disabled first, and hovering then lightens just the edge. A strip with
    // two frames never reaches the disabled looks.
    const bool hovered = (index % 2) == 1, disabled = index >= 2;
    // A 1 pixel outline is centred on its path. Half a pixel of inset puts it exactly on the
    // outermost pixels of the frame instead of letting the clip cut it in half.
    const auto r = toFloat (frame).reduced (0.5f);
    g.setColour (disabled ? juce::Colour (0xff1a1a1a) : hovered ? controlHoverFill : controlFill);
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (disabled ? juce::Colour (hovered ? 0xff3c3c3c : 0xff303030) : hovered ? accent : controlEdge);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);

    // The arrow is placed from the right edge, covering 9 to 3 pixels from it, so the same painter
    // serves menus of any width in the list.
    const float cx = static_cast<float> (frame.getRight()) - 6.0f, cy = static_cast<float> (frame.getCentreY());
    juce::Path arrow;
    arrow.addTriangle (cx - 3.0f, cy - 1.5f, cx + 3.0f, cy - 1.5f, cx, cy + 2.5f);
    g.setColour (disabled ? dimColour : hovered ? accent : iconColour);
    g.fillPath (arrow);
}

//==============================================================================
// Push buttons with an icon: idle grey, hovered orange, pressed bright on a lighter field.
// Toggling ones (4 bands): on = idle look, off = the orange, active look (kept states show so).
struct ButtonLook
{
    // The look functions fill these by position, so the order fill, edge, ink must stay as it is.
    juce::Colour fill, edge, ink;
};

// Bands are 0 idle, 1 hovered and 2 pressed; another number falls back to the idle look.
ButtonLook pushLook (int band)
{
    switch (band)
    {
        case 1: return { controlHoverFill, accent, accent };
        case 2: return { juce::Colour (0xff3a3a3a), accentBright, accentBright };
        default: return { controlFill, controlEdge, iconColour };
    }
}

// Bands 0 and 1 have a dark field with light ink, bands 2 and 3 an orange field with near-black
// ink. Within each pair the second band is the brighter one.
ButtonLook toggleLook (int band)
{
    switch (band)
    {
        case 1: return { controlHoverFill, juce::Colour (0xff7a7a7a), juce::Colour (0xffe0e0e0) };
        case 2: return { accent, accent, juce::Colour (0xff141414) };
        case 3: return { accentBright, accentBright, juce::Colour (0xff141414) };
        default: return { controlFill, controlEdge, iconColour };
    }
}

ButtonLook lookFor (int frames, bool toggles, int band)
{
    if (toggles)
        return frames == 2 ? toggleLook (band == 0 ? 0 : 2) : toggleLook (band);
    // The frame count plays no part here: a push button with two frames simply has no pressed
    // band, and bands 0 and 1 mean the same as in a strip of three.
    return pushLook (band);
}

// Fill first, then the edge over it, on the same half-pixel inset that keeps the outline sharp and
// inside the frame.
void paintField (juce::Graphics& g, const juce::Rectangle<int>& frame, const ButtonLook& look, float corner)
{
    const auto r = toFloat (frame).reduced (0.5f);
    g.setColour (look.fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (look.edge);
    g.drawRoundedRectangle (r, corner, 1.0f);
}

void paintCaptionButton (juce::Graphics& g, const Faces& faces, const juce::Rectangle<int>& frame, int band,
                         int frames, bool toggles, const juce::String& caption)
{
    const auto look = lookFor (frames, toggles, band);
    paintField (g, frame, look, 3.0f);
    // The 14 pixel frames (28 high with 2 bands) get the smaller letters, the 17 pixel ones (34
    // with 2 bands or 68 with 4) the larger.
    drawText (g, faces.font (frame.getHeight() <= 14 ? 10.0f : 11.4f, true), look.ink, caption, frame, juce::Justification::centred);
}

// inkCentred: the sign's own outline is centred on the face (a flat line at the middle), not
// its glyph box.
void paintGlyphButton (juce::Graphics& g, const Faces& faces, const juce::Rectangle<int>& frame, int band,
                       int frames, bool toggles, const juce::String& glyph, bool inkCentred)
{
    const auto look = lookFor (frames, toggles, band);
    paintField (g, frame, look, 2.0f);
    // Two signs side by side must fit the 18-pixel face as one does.
    const float height = static_cast<float> (frame.getHeight()) - (glyph.length() > 1 ? 9.0f : 4.0f);
    // The ordinary way places the text by its font metrics, so a low sign such as the lower block
    // stays low in the frame. For a face 18 pixels high the text height is 14 for one sign and 9
    // for two.
    if (! inkCentred)
    {
        drawText (g, faces.font (height, true), look.ink, glyph, frame, juce::Justification::centred);
        return;
    }
    // The line is laid out at the origin and turned into an outline, whose bounds cover the
    // visible ink without the space the font keeps around it.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (faces.font (height, true), glyph, 0.0f, 0.0f);
    juce::Path sign;
    glyphs.createPath (sign);
    // The distance from the middle of the ink to the middle of the frame, which is where the sign
    // has to move.
    const auto centre = toFloat (frame).getCentre() - sign.getBounds().getCentre();
    g.setColour (look.ink);
    // Moving by whole pixels keeps the edges of the outline where they were relative to the pixel
    // grid. The sign can end up to half a pixel off the exact centre in exchange.
    g.fillPath (sign, juce::AffineTransform::translation (std::round (centre.x), std::round (centre.y)));
}

// A sign the face lacks would be drawn from whatever font the machine falls back to (or not at
// all), so every sign is looked up in the face's own character map.
bool hasEveryCharacter (const juce::MemoryBlock& fontData, const juce::String& text)
{
    // Reads the raw font bytes with FreeType rather than asking JUCE. The result is also false if
    // FreeType does not start or the bytes do not open as a font, so the caller treats those cases
    // like a missing sign. An empty text passes once the font opens.
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;
    FT_Face face = nullptr;
    bool found = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (fontData.getData()),
                                     static_cast<FT_Long> (fontData.getSize()), 0, &face) == 0;
    // FreeType gives index 0 for a character that the face lacks. Testing found in the condition
    // ends the loop at the first such character and also keeps it from running when no face was
    // opened. getAndAdvance steps by whole characters, not bytes.
    for (auto t = text.getCharPointer(); found && ! t.isEmpty();)
        found = FT_Get_Char_Index (face, static_cast<FT_ULong> (t.getAndAdvance())) != 0;
    // The face belongs to the library and is released before it; there is none to release if
    // opening failed.
    if (face != nullptr)
        FT_Done_Face (face);
    FT_Done_FreeType (library);
    return found;
}

// Triangles drawn as paths, for the buttons whose sign must not depend on a glyph.
juce::Path triangle (const juce::Rectangle<float>& r, bool pointsRight)
{
    // One upright side of the rectangle is the base, and the tip lies halfway up the opposite
    // side.
    juce::Path p;
    if (pointsRight)
        p.addTriangle (r.getX(), r.getY(), r.getRight(), r.getCentreY(), r.getX(), r.getBottom());
    else
        p.addTriangle (r.getRight(), r.getY(), r.getX(), r.getCentreY(), r.getRight(), r.getBottom());
    return p;
}

// Has three bands in the push button order. The bar stands at the tip of the arrow and marks the
// jump to the first or last page.
void paintArrowButton (juce::Graphics& g, const juce::Rectangle<int>& frame, int band, bool pointsRight, bool withBar)
{
    const auto look = pushLook (band);
    paintField (g, frame, look, 2.0f);
    const auto c = toFloat (frame).getCentre();
    auto r = juce::Rectangle<float> (6.0f, 8.0f).withCentre (c);
    g.setColour (look.ink);
    if (withBar)
    {
        // Arrow, gap and bar are 6 + 1 + 2 = 9 pixels wide. Shifting the arrow by 1.5 centres the
        // whole group: pointing right it starts 4.5 left of the centre and the bar ends 4.5 right
        // of it; pointing left is the mirror image.
        r = r.translated (pointsRight ? -1.5f : 1.5f, 0.0f);
        const float barX = pointsRight ? r.getRight() + 1.0f : r.getX() - 3.0f;
        g.fillRect (barX, r.getY(), 2.0f, r.getHeight());
    }
    g.fillPath (triangle (r, pointsRight));
}

// The show button: a small "open in the editor" arrow, no field, so it sits lightly beside its menu.
void paintShowButton (juce::Graphics& g, const juce::Rectangle<int>& frame, int band)
{
    const auto look = pushLook (band);
    // Just the pressed band gets a backing; in the others the pixels around the arrow stay
    // transparent and show what lies behind the button.
    if (band == 2)
    {
        g.setColour (juce::Colour (0xff3a3a3a));
        g.fillRoundedRectangle (toFloat (frame).reduced (1.0f), 2.0f);
    }
    g.setColour (look.ink);
    g.fillPath (triangle (juce::Rectangle<float> (6.0f, 9.0f).withCentre (toFloat (frame).getCentre()), true));
}

// The macro edit button: a down arrow over a bar (the panel that opens below).
void paintMacroEditButton (juce::Graphics& g, const juce::Rectangle<int>& frame, int band)
{
    // Takes the band unchanged, so its strip needs all four toggle frames, 64 / 4 = 16 pixels
    // each.
    const auto look = toggleLook (band);
    paintField (g, frame, look, 2.0f);
    const auto c = toFloat (frame).getCentre();
    juce::Path p;
    p.addTriangle (c.x - 4.0f, c.y - 3.0f, c.x + 4.0f, c.y - 3.0f, c.x, c.y + 2.0f);
    g.setColour (look.ink);
    g.fillPath (p);
    g.fillRect (c.x - 4.0f, c.y + 3.0f, 8.0f, 1.5f);
}

// Switches: a column of labelled cells; the frame for step i lights cell i.
void paintSwitch (juce::Graphics& g, const Faces& faces, const juce::Rectangle<int>& frame, int index,
                  const juce::StringArray& labels)
{
    // The number of labels must equal the number of frames in the recipe, so that each index
    // lights one cell. The list must not be empty, as the row height is divided by it.
    const int rows = labels.size();
    // A whole-number division: the frame height should be a multiple of the row count, or the
    // remainder stays blank at the bottom. 57 / 3 gives 19 and 195 / 13 gives 15.
    const int rowHeight = frame.getHeight() / rows;
    for (int r = 0; r < rows; ++r)
    {
        const juce::Rectangle<int> cell (frame.getX(), frame.getY() + r * rowHeight, frame.getWidth(), rowHeight);
        const bool selected = r == index;
        // The inset leaves a gap between neighbouring boxes, while the text below is centred in
        // the full cell.
        const auto box = toFloat (cell).reduced (1.5f, 1.0f);
        g.setColour (selected ? accent : controlFill);
        g.fillRoundedRectangle (box, 2.0f);
        g.setColour (selected ? accent : controlEdge);
        g.drawRoundedRectangle (box, 2.0f, 1.0f);
        drawText (g, faces.font (10.0f, true), selected ? juce::Colour (0xff141414) : labelColour, labels[r], cell,
                  juce::Justification::centred);
    }
}

// Draws at fixed coordinates and ignores frame and index, which works because its picture is a
// single 10 x 10 frame starting at 0, 0. The unnamed parameters give it the shape of a paint
// callback.
void paintTick (juce::Graphics& g, const juce::Rectangle<int>&, int)
{
    juce::Path p;
    p.startNewSubPath (1.5f, 5.5f);
    p.lineTo (4.0f, 8.0f);
    p.lineTo (8.5f, 2.0f);
    g.setColour (accent);
    g.strokePath (p, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

//==============================================================================
// The synth page: panels and headings around the places where the controls sit.
void panel (juce::Graphics& g, int x, int y, int w, int h)
{
    // x, y, w and h name the outer pixels. The half-pixel inset puts the outline on the first and
    // last pixel row and column of that area.
    const juce::Rectangle<float> r (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f,
                                    static_cast<float> (w) - 1.0f, static_cast<float> (h) - 1.0f);
    g.setColour (panelColour);
    g.fillRoundedRectangle (r, 5.0f);
    g.setColour (panelEdgeColour);
    g.drawRoundedRectangle (r, 5.0f, 1.0f);
}

// The text sits at the bottom of a 13 pixel line, so y is the top of that line and not the
// baseline. Texts too long for the default width need to pass their own.
void heading (juce::Graphics& g, const Faces& faces, const juce::String& text, int x, int y, int w = 120)
{
    drawText (g, faces.font (11.4f, true), headingColour, text, { x, y, w, 13 }, juce::Justification::bottomLeft);
}

void label (juce::Graphics& g, const Faces& faces, const juce::String& text, int x, int y, int w,
            juce::Justification justification = juce::Justification::bottomLeft)
{
    drawText (g, faces.font (10.0f), labelColour, text, { x, y, w, 11 }, justification);
}

// Has no outline and so needs no half-pixel inset: whole coordinates already give sharp edges.
void slot (juce::Graphics& g, int x, int y, int w, int h)
{
    g.setColour (slotColour);
    g.fillRoundedRectangle (static_cast<float> (x), static_cast<float> (y), static_cast<float> (w), static_cast<float> (h), 2.0f);
}

void paintModulationMatrix (juce::Graphics& g, const Faces& faces)
{
    // Row and slot positions are those of the live value fields, so the grid is written out in
    // numbers. Rows are 14 pixels apart, from 577 to 675.
    panel (g, 6, 530, 412, 190);
    heading (g, faces, "MODULATION", 14, 533);

    struct Row { const char* name; int y; };
    const Row rows[] = { { "Velocity", 577 }, { "EG 1", 591 }, { "EG 2", 605 }, { "LFO 1", 619 },
                         { "LFO 2", 633 }, { "LFO 3", 647 }, { "LFO 4", 661 }, { "Key", 675 } };
    // Columns: x, two heading lines, and which rows hold a cell (bit per row, velocity first).
    struct Column { int x; const char* top; const char* bottom; unsigned rowMask; };
    // The rightmost bit is the first row. 0b11100111 for the speed of LFO1 has bits 3 and 4 clear,
    // so the rows "LFO 1" and "LFO 2" get no slot in that column.
    const Column columns[] = {
        { 84, "LFO1", "Spd", 0b11100111 }, { 108, "LFO2", "Spd", 0b11101111 },
        { 140, "LFO1", "Lvl", 0b01100111 }, { 164, "LFO2", "Lvl", 0b01101111 },
        { 196, "OSC", "FM", 0b01111110 }, { 220, "OSC", "Pitch", 0b01111110 },
        { 244, "OSC", "XFd", 0b11111111 }, { 268, "OSC", "Vol", 0b01111111 },
        { 300, "Cut", "1", 0b11111111 }, { 324, "Res", "1", 0b01111111 },
        { 348, "Cut", "2", 0b11111111 }, { 372, "Res", "2", 0b01111111 },
    };
    for (const auto& row : rows)
        label (g, faces, row.name, 14, row.y, 64);
    for (const auto& column : columns)
    {
        // The label area is 38 wide from x - 4 and the slot 22 wide from x + 4, so both are
        // centred on x + 15. Columns can be 24 pixels apart, which makes label areas overlap; the
        // heading words have to stay short.
        label (g, faces, column.top, column.x - 4, 552, 38, juce::Justification::centredBottom);
        label (g, faces, column.bottom, column.x - 4, 563, 38, juce::Justification::centredBottom);
        // The 8 must match both the length of rows and the bits of the mask, since r indexes the
        // two together.
        for (int r = 0; r < 8; ++r)
            if ((column.rowMask >> r) & 1u)
                slot (g, column.x + 4, rows[r].y, 22, 11);
    }
    label (g, faces, "Mod. Mode", 100, 696, 64);
}

void paintFmBlock (juce::Graphics& g, const Faces& faces)
{
    panel (g, 424, 530, 126, 190);
    heading (g, faces, "FM / VEL.", 432, 533);
    label (g, faces, "EG 1", 493, 554, 30, juce::Justification::centredBottom);
    label (g, faces, "EG 2", 517, 554, 30, juce::Justification::centredBottom);
    label (g, faces, "Vel.", 432, 567, 56);
    label (g, faces, "to 2", 493, 610, 30, juce::Justification::centredBottom);
    label (g, faces, "to 3", 517, 610, 30, juce::Justification::centredBottom);
    // toTwo tells whether a row has a slot under "to 2"; the slot under "to 3" is there in each
    // row.
    const struct { const char* name; int y; bool toTwo; } rows[] = {
        { "OSC 1", 623, true }, { "OSC 2", 637, false }, { "EG1*1", 651, true }, { "EG2*1", 665, true },
        { "EG1*2", 679, false }, { "EG2*2", 693, false } };
    for (const auto& row : rows)
    {
        label (g, faces, row.name, 432, row.y, 56);
        if (row.toTwo)
            slot (g, 497, row.y, 22, 11);
        slot (g, 521, row.y, 22, 11);
    }
    // The two velocity slots stand in the same columns, centred under "EG 1" and "EG 2" at x 508
    // and 532.
    slot (g, 497, 567, 22, 11);
    slot (g, 521, 567, 22, 11);
}

// The top bar of both pages, the product name between the name line and the right-hand button.
void paintTopBar (juce::Graphics& g, const Faces& faces)
{
    // The bar covers y 0 to 28 and the edge line is the pixel row below it, so page content starts
    // lower than y 29. The width is that of the whole page.
    g.setColour (juce::Colour (0xff0e0e0e));
    g.fillRect (0, 0, 975, 28);
    g.setColour (panelEdgeColour);
    g.fillRect (0, 28, 975, 1);
    // The name is pushed right to end at x 850 and the number starts at 852, so the gap between
    // them stays 2 pixels whatever the width of the name.
    drawText (g, faces.font (17.0f, true), accent, "POLYRA", { 770, 4, 80, 20 }, juce::Justification::centredRight);
    drawText (g, faces.font (17.0f, true), headingColour, "2", { 852, 4, 20, 20 }, juce::Justification::centredLeft);
}

void paintSynthPage (juce::Graphics& g, const Faces& faces)
{
    // Has to come first, as it covers the whole picture. After that each panel is drawn before the
    // headings and labels that lie on it.
    g.fillAll (pageColour);

    paintTopBar (g, faces);

    // Wave and envelope editor with its page switch.
    panel (g, 6, 36, 963, 219);

    // Oscillators.
    const int rowBase[] = { 257, 349, 441 };
    // Blocks are 92 pixels apart and panels 84 high, which leaves 8 pixels between them.
    for (int n = 0; n < 3; ++n)
    {
        // b is the line from which the two captions are measured, 4 pixels below the row's base.
        const int b = rowBase[n] + 4;
        panel (g, 6, rowBase[n] - 1, 340, 84);
        drawText (g, faces.font (10.0f, true), headingColour, "OSC", { 8, b + 28, 24, 11 }, juce::Justification::centred);
        drawText (g, faces.font (17.0f, true), accent, juce::String (n + 1), { 8, b + 40, 24, 20 }, juce::Justification::centred);
    }
    // Macros, filters, envelopes.
    panel (g, 352, 262, 272, 76);
    heading (g, faces, "MACROS", 362, 264);
    panel (g, 352, 342, 272, 100);
    heading (g, faces, "FILTER 1", 430, 343);
    heading (g, faces, "FILTER 2", 555, 343);
    panel (g, 346, 446, 278, 80);
    heading (g, faces, "ENVELOPES", 376, 448);

    // LFOs.
    const struct { int x, y, h; const char* name; bool hasLevel; } lfos[] = {
        { 657, 262, 102, "LFO 1", true }, { 801, 262, 102, "LFO 2", true },
        { 657, 368, 90, "LFO 3", false }, { 801, 368, 90, "LFO 4", false } };
    for (const auto& lfo : lfos)
    {
        // The four panels are 140 wide and stand 4 pixels apart in both directions: 657 + 140 =
        // 797 against 801, and 262 + 102 = 364 against 368.
        panel (g, lfo.x, lfo.y, 140, lfo.h);
        heading (g, faces, lfo.name, lfo.x + 80, lfo.y + 3, 56);
        if (lfo.hasLevel)
            // Beside the level value (at lfo.x + 55, lfo.y + 87), on its baseline.
            label (g, faces, "Level", lfo.x + 16, lfo.y + 92, 34, juce::Justification::bottomRight);
    }

    // These two, the voice panel and the info panel form the bottom row. All four run from y 530
    // to 720, so a change of height in one has to be made in the others too.
    paintModulationMatrix (g, faces);
    paintFmBlock (g, faces);

    // Voice: glide, unison, play mode.
    panel (g, 556, 530, 128, 190);
    heading (g, faces, "VOICE", 562, 533);
    // The line distance of 32 is also that of "Unison", "Detune" and "Spread" beside them, at 552,
    // 584 and 616.
    for (int n = 0; n < 3; ++n)
        label (g, faces, "Glide " + juce::String (n + 1), 566, 552 + 32 * n, 44);
    label (g, faces, "Unison", 634, 552, 46);
    label (g, faces, "Detune", 640, 584, 44);
    label (g, faces, "Spread", 640, 616, 44);
    label (g, faces, "Damping", 634, 648, 48);
    label (g, faces, "Glide Mode", 562, 650, 70);
    label (g, faces, "Play Mode", 562, 682, 70);

    // Global settings and the info area.
    panel (g, 686, 464, 283, 62);
    label (g, faces, "Quality", 690, 492, 40);
    label (g, faces, "Pitchbend", 733, 475, 60);
    label (g, faces, "Voices", 870, 475, 40);
    label (g, faces, "Master", 888, 516, 48);
    panel (g, 688, 530, 281, 190);
    heading (g, faces, "INFO", 696, 533);
}
// The browser page: the list of rows with its column titles and paging line on the left; the
// filter bar, macros, details and info line in frames on the right.
void paintBrowserPage (juce::Graphics& g, const Faces& faces)
{
    g.fillAll (pageColour);
    paintTopBar (g, faces);

    // Rows: column titles over 26 lines of 24 pixels from y 68, faint separators between them.
    panel (g, 6, 36, 640, 684);
    // Titles stand at y 54 and end above the line at y 67, which closes the heading off from the
    // first row.
    heading (g, faces, "PRESETS", 16, 40);
    label (g, faces, "Name", 47, 54, 60);
    label (g, faces, "Tag", 340, 54, 40);
    label (g, faces, "Rating", 440, 54, 60);
    label (g, faces, "Private", 571, 54, 60);
    g.setColour (juce::Colour (0xff202020));
    // Starts at 1 because the stronger line at y 67 already bounds row 0. The 25 separators lie at
    // y 92 to 668, each on the first pixel line of its row; row 25 ends at 692, just above the
    // closing line at 693.
    for (int i = 1; i < 26; ++i)
        g.fillRect (14, 68 + 24 * i, 622, 1);
    g.setColour (panelEdgeColour);
    g.fillRect (14, 67, 622, 1);
    g.fillRect (14, 693, 622, 1);

    // The filter bar's fields at (756, 68): two search slots, then three menus 24 pixels apart.
    panel (g, 652, 36, 317, 188);
    heading (g, faces, "FILTER", 662, 40);
    const char* const filterLabels[] = { "Preset", "Author", "Tag", "Rating", "Selection" };
    // Same 24 pixel step as the fields. The first two labels, at y 70 and 94, belong to the search
    // slots at 67 and 91, which are 18 high against the labels' 11 and so start 3 pixels higher.
    for (int i = 0; i < 5; ++i)
        label (g, faces, filterLabels[i], 680, 70 + 24 * i, 70);
    slot (g, 759, 67, 180, 18);
    slot (g, 759, 91, 180, 18);
    panel (g, 652, 228, 317, 86);
    heading (g, faces, "MACROS", 662, 230);
    panel (g, 652, 318, 317, 316);
    heading (g, faces, "PRESET DETAILS", 662, 322, 160);
    panel (g, 652, 636, 317, 84);
}

//==============================================================================
// Shape editor: the point handles (17 x 17, centred on the point's pixel at 8, 8) and the corner
// brackets around the point under the mouse and the one being dragged (17 x 18).
void paintPointHandle (juce::Graphics& g, const juce::Rectangle<int>& frame, int type)
{
    // The height is taken from the top of the frame, not its centre. 8.5 is the middle of pixel 8,
    // so the handle sits on the point's pixel in both directions.
    const auto c = toFloat (frame).getCentre().withY (static_cast<float> (frame.getY()) + 8.5f);
    // Type 1 is a ring, 2 a filled disc and any other number the larger shaded ball, so the
    // handles gain weight with the type.
    if (type == 1)
    {
        g.setColour (juce::Colour (0xffe8e8e8));
        g.drawEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (c), 1.5f);
    }
    else if (type == 2)
    {
        g.setColour (juce::Colour (0xffe8e8e8));
        g.fillEllipse (juce::Rectangle<float> (7.0f, 7.0f).withCentre (c));
    }
    else
    {
        const auto ball = juce::Rectangle<float> (11.0f, 11.0f).withCentre (c);
        // The final true makes the gradient radial. Its bright centre lies up and left of the
        // ball's middle, which gives the look of a lit sphere.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xffffffff), c.x - 2.0f, c.y - 2.5f,
                                                 juce::Colour (0xff8a8a8a), ball.getRight(), ball.getBottom(), true));
        g.fillEllipse (ball);
        g.setColour (juce::Colour (0xff303030));
        g.drawEllipse (ball, 1.0f);
    }
}

void paintPointBrackets (juce::Graphics& g, const juce::Rectangle<int>& frame, bool shadow)
{
    // dx and dy move the whole figure, so the shadow and the brackets share one shape.
    auto brackets = [&] (float dx, float dy, juce::Colour colour)
    {
        // The corners lie at 1.5 and 15.5, whose middle is 8.5: the brackets surround the same
        // pixel that the handle is centred on.
        const float left = static_cast<float> (frame.getX()) + 1.5f + dx, top = static_cast<float> (frame.getY()) + 1.5f + dy;
        const float right = left + 14.0f, bottom = top + 14.0f, arm = 4.0f;
        juce::Path p;
        // Each line is one corner, drawn as two arms of 4 pixels in a path of its own, so the
        // sides stay open between them.
        p.startNewSubPath (left, top + arm); p.lineTo (left, top); p.lineTo (left + arm, top);
        p.startNewSubPath (right - arm, top); p.lineTo (right, top); p.lineTo (right, top + arm);
        p.startNewSubPath (right, bottom - arm); p.lineTo (right, bottom); p.lineTo (right - arm, bottom);
        p.startNewSubPath (left + arm, bottom); p.lineTo (left, bottom); p.lineTo (left, bottom - arm);
        g.setColour (colour);
        g.strokePath (p, juce::PathStrokeType (1.5f));
    };
    // The shadow goes first so that the brackets cover it. It reaches down to 17 plus half the 1.5
    // stroke, 17.75, which is why these pictures are 18 high and not 17.
    if (shadow)
        brackets (0.5f, 1.5f, juce::Colour (0x99000000));
    brackets (0.0f, 0.0f, accentBright);
}

} // namespace

// boldData must be the font file behind bold: the signs are looked up in the bytes but drawn with
// the typeface. The paint callbacks run after this function has returned, so they capture by
// value.
std::vector<ImageRecipe> allImages (juce::Typeface::Ptr regular, juce::Typeface::Ptr bold, const juce::MemoryBlock& boldData)
{
    const Faces faces { regular, bold };
    std::vector<ImageRecipe> recipes;

    auto knob = [&] (const char* name, bool fromCentre, bool enabled)
    {
        // 121 frames of 36 pixels stacked give the height of 4356. The inner callback copies the
        // two flags, while the outer helper may hold references because it is called just within
        // this function.
        recipes.push_back ({ name, 36, 4356, 121, false,
                           [=] (juce::Graphics& g, const juce::Rectangle<int>& f, int i) { paintKnob (g, f, i, fromCentre, enabled); } });
    };
    knob ("knob-alt.png", true, true);
    knob ("knob-alt-disabled.png", true, false);
    knob ("knob.png", false, true);
    knob ("knob-disabled.png", false, false);

    recipes.push_back ({ "tick.png", 10, 10, 1, false, paintTick });

    const struct { const char* name; int width; } menus[] = {
        { "menu-quality.png", 127 }, { "menu-modulation-mode.png", 41 }, { "menu-pitchbend.png", 84 },
        { "menu-small-number.png", 34 }, { "menu-mode.png", 52 }, { "menu-wave.png", 60 },
        { "menu-routing.png", 90 }, { "menu-filter.png", 74 } };
    // Two bands of 15 pixels, normal and hovered. menu-lfo.png below has four, which adds the
    // disabled looks.
    for (const auto& m : menus)
        recipes.push_back ({ m.name, m.width, 30, 2, false, paintMenu });
    recipes.push_back ({ "menu-lfo.png", 78, 60, 4, false, paintMenu });

    recipes.push_back ({ "button-show.png", 17, 48, 3, false, paintShowButton });
    recipes.push_back ({ "button-macro-edit.png", 17, 64, 4, false, paintMacroEditButton });

    // true lays the frames side by side. Each is 54 / 3 = 18 wide and holds the full column of
    // three cells, one of them lit.
    recipes.push_back ({ "switch-envelope.png", 54, 57, 3, true,
                       [=] (juce::Graphics& g, const juce::Rectangle<int>& f, int i) { paintSwitch (g, faces, f, i, { "V", "1", "2" }); } });
    // 13 labels for 13 frames: 234 / 13 = 18 pixels wide, with cells 195 / 13 = 15 high.
    recipes.push_back ({ "switch-page.png", 234, 195, 13, true,
                       [=] (juce::Graphics& g, const juce::Rectangle<int>& f, int i)
                       { paintSwitch (g, faces, f, i, { "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "V", "1", "2" }); } });

    // Top bars and browser paging.
    const struct { const char* name; int width, height, frames; bool toggles; const char* caption; } captioned[] = {
        { "button-browser.png", 62, 34, 2, false, "Browser" }, { "button-init.png", 46, 34, 2, false, "Init" },
        { "button-save.png", 47, 34, 2, false, "Save" }, { "button-midi-learn.png", 47, 68, 4, true, "Learn" },
        { "button-synth.png", 46, 34, 2, false, "Synth" }, { "button-sync.png", 49, 34, 2, false, "Sync" },
        { "button-profile.png", 53, 28, 2, false, "Profile" } };
    for (const auto& b : captioned)
    {
        // Taken out of the row into locals, so that the callback copies these values and the text
        // is converted once.
        const juce::String caption (b.caption);
        const int frames = b.frames;
        const bool toggles = b.toggles;
        recipes.push_back ({ b.name, b.width, b.height, frames, false,
                           [=] (juce::Graphics& g, const juce::Rectangle<int>& f, int i)
                           { paintCaptionButton (g, faces, f, i, frames, toggles, caption); } });
    }
    const struct { const char* name; int width, height; bool right, bar; } arrows[] = {
        { "button-previous-preset.png", 16, 48, false, false }, { "button-next-preset.png", 16, 48, true, false },
        { "button-first-page.png", 22, 51, false, true }, { "button-previous-page.png", 16, 51, false, false },
        { "button-next-page.png", 16, 51, true, false }, { "button-last-page.png", 22, 51, true, true } };
    // Preset arrows have bands of 48 / 3 = 16 pixels and paging arrows 51 / 3 = 17; the painter
    // works from the frame's centre and fits both.
    for (const auto& a : arrows)
    {
        const bool right = a.right, bar = a.bar;
        recipes.push_back ({ a.name, a.width, a.height, 3, false,
                           [=] (juce::Graphics& g, const juce::Rectangle<int>& f, int i) { paintArrowButton (g, f, i, right, bar); } });
    }

    // Editor toolbars: one 18 x 18 sign per action; toggling ones have 4 bands.
    const struct { const char* name; bool toggles; const char* glyph; bool inkCentred = false; } tools[] = {
        { "tool-scale-width.png", false, "\xe2\x86\x94" },          // left right arrow
        { "tool-grid.png", false, "#" },
        { "tool-snap.png", true, "S" },
        { "tool-note-grid.png", true, "\xe2\x99\xa9" },             // quarter note
        { "tool-invert-y.png", false, "\xe2\x86\x95" },             // up down arrow
        { "tool-invert-x.png", false, "\xe2\x87\x84" },             // right over left arrows
        { "tool-shrink-center.png", false, "\xe2\x86\x92\xe2\x86\x90" },
        { "tool-grow-center.png", false, "\xe2\x86\x90\xe2\x86\x92" },
        { "tool-shrink-bottom.png", false, "\xe2\x86\x93" },
        { "tool-grow-bottom.png", false, "\xe2\x86\x91" },
        { "tool-move-left.png", false, "\xe2\x86\x90" },
        { "tool-move-right.png", false, "\xe2\x86\x92" },
        { "tool-flat-low.png", false, "\xe2\x96\x81" },             // lower one eighth block
        { "tool-flat-centre.png", false, "\xe2\x96\x81", true },    // the same line at the centre
        { "tool-sine.png", false, "\xe2\x88\xbf" },                 // sine wave
        { "tool-saw.png", false, "\xe2\x97\xbf" },                  // lower right triangle
        { "tool-square.png", false, "\xe2\x8a\x93" },               // square cap
        { "tool-pulse.png", false, "\xe2\x96\xae" },                // vertical rectangle
        { "tool-triangle.png", false, "\xe2\x96\xb3" },             // white up triangle
        { "tool-random.png", false, "?" },
        { "tool-undo.png", false, "\xe2\x86\xb6" },
        { "tool-redo.png", false, "\xe2\x86\xb7" },
        { "tool-snapshot.png", false, "\xe2\x97\x89" },             // fisheye
        { "tool-recall.png", false, "\xe2\x86\xba" },               // anticlockwise open circle arrow
        { "tool-zoom-attack.png", true, "A" },
        { "tool-zoom-decay.png", true, "D" },
        { "tool-zoom-sustain.png", true, "L" },                     // the Loop segment, as it is captioned
        { "tool-linear.png", false, "\xe2\x95\xb1" },               // light diagonal
        { "tool-exponential.png", false, "\xe2\x95\xad" },          // light arc down and right
    };
    for (const auto& t : tools)
    {
        const bool toggles = t.toggles, inkCentred = t.inkCentred;
        // The signs are written as UTF-8 bytes, so they have to be decoded as such for each to
        // count as one character.
        const auto glyph = juce::String::fromUTF8 (t.glyph);
        // Checked while the list is being built: a missing sign ends the program with code 1
        // before the caller gets a recipe to render, and the message names the picture concerned.
        if (! hasEveryCharacter (boldData, glyph))
        {
            std::fprintf (stderr, "polyra-images: the face has no sign for %s\n", t.name);
            std::exit (1);
        }
        // The same count sets the picture height (72 or 54) and goes to the painter, so bands and
        // looks cannot drift apart.
        const int frames = toggles ? 4 : 3;
        recipes.push_back ({ t.name, 18, 18 * frames, frames, false,
                           [=] (juce::Graphics& g, const juce::Rectangle<int>& f, int i)
                           { paintGlyphButton (g, faces, f, i, frames, toggles, glyph, inkCentred); } });
    }

    // The callback keeps its own copy of type from this pass, and so is not affected as the loop
    // goes on.
    for (int type = 1; type <= 3; ++type)
        recipes.push_back ({ type == 1 ? "point-handle-1.png" : type == 2 ? "point-handle-2.png" : "point-handle-3.png", 17, 17, 1, false,
                           [=] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintPointHandle (g, f, type); } });
    recipes.push_back ({ "point-hover.png", 17, 18, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintPointBrackets (g, f, false); } });
    recipes.push_back ({ "point-drag.png", 17, 18, 1, false,
                       [] (juce::Graphics& g, const juce::Rectangle<int>& f, int) { paintPointBrackets (g, f, true); } });

    // A page is one frame covering the whole picture, so its painter ignores the rectangle and
    // works in page coordinates.
    recipes.push_back ({ "synth-page.png", 975, 728, 1, false,
                       [=] (juce::Graphics& g, const juce::Rectangle<int>&, int) { paintSynthPage (g, faces); } });
    recipes.push_back ({ "browser-page.png", 975, 728, 1, false,
                       [=] (juce::Graphics& g, const juce::Rectangle<int>&, int) { paintBrowserPage (g, faces); } });
    addBrowserImages (recipes);
    return recipes;
}

// Needs a frame count of at least 1, as it divides by it. The callback is not told the layout; it
// learns its place from the rectangle alone.
juce::Image render (const ImageRecipe& recipe)
{
    // true clears the picture, so whatever a painter leaves out stays transparent. The software
    // image type keeps the pixels in plain memory instead of the platform's native image.
    juce::Image image (juce::Image::ARGB, recipe.width, recipe.height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Whole-number division along the layout direction: a size that is not a multiple of the frame
    // count leaves a transparent strip at the end.
    const int frameWidth = recipe.sideBySide ? recipe.width / recipe.frames : recipe.width;
    const int frameHeight = recipe.sideBySide ? recipe.height : recipe.height / recipe.frames;
    for (int i = 0; i < recipe.frames; ++i)
    {
        const juce::Rectangle<int> frame (recipe.sideBySide ? i * frameWidth : 0, recipe.sideBySide ? 0 : i * frameHeight,
                                          frameWidth, frameHeight);
        // Restores the clip at the end of each pass. Without it the clip regions would be
        // intersected with one another, and from the second frame on nothing would be drawn.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (frame);
        // The origin stays at the corner of the picture, so a painter for several frames has to
        // draw relative to the rectangle it is given.
        recipe.paintFrame (g, frame, i);
    }
    return image;
}
} // namespace vn::images
