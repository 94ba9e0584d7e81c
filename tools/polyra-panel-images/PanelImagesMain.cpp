// Draws the built-in images of the dialogs and panels into PNG files in the given folder:
//
//     polyra-panel-images REGULAR.ttf BOLD.ttf OUTPUT-FOLDER
//
// Buttons are vertical strips of equal bands (normal, then hovered). Text is drawn with the given
// faces (the editor's built-in ones), so the output is the same on every run.

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
const juce::Colour accent (0xffec7811);
const juce::Colour brightText (0xffe6e6e6);

// Set once by main before the first picture is drawn. labelFont reads them on each call, so a
// picture with text must not be made earlier.
juce::Typeface::Ptr regularFace, boldFace;

juce::Font labelFont (float height, bool bold)
{
    return juce::Font (bold ? boldFace : regularFace).withHeight (height);
}

// Gives a null pointer for a file that cannot be read or is empty, which main takes as the signal
// to stop before drawing.
juce::Typeface::Ptr loadFace (const char* path)
{
    juce::MemoryBlock bytes;
    if (! juce::File (juce::String (path)).loadFileAsData (bytes) || bytes.getSize() == 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
}

// A 73 x 40 strip of two bands with the word centred: dark in band 0, lit in band 1.
juce::Image dialogButton (const juce::String& word)
{
    // The final true clears the pixels to transparent, so the corners outside the rounded shape
    // stay see-through.
    juce::Image image (juce::Image::ARGB, 73, 40, true);
    juce::Graphics g (image);
    for (int band = 0; band < 2; ++band)
    {
        // The half-pixel offset puts the 1-pixel outline on whole pixels. In band 1 the rectangle
        // runs from y 20.5 to 39.5, and its stroke, half a pixel to either side, fills 20 to 40
        // exactly, so nothing spills into band 0.
        const juce::Rectangle<float> r (0.5f, 20.0f * (float) band + 0.5f, 72.0f, 19.0f);
        g.setColour (band == 0 ? juce::Colour (0xff2a2a2a) : juce::Colour (0xff3a3a3a));
        g.fillRoundedRectangle (r, 4.0f);
        g.setColour (band == 0 ? juce::Colour (0xff8a8a8a) : accent);
        g.drawRoundedRectangle (r, 4.0f, 1.0f);
        g.setColour (band == 0 ? brightText : juce::Colours::white);
        g.setFont (labelFont (12.0f, true));
        g.drawText (word, r, juce::Justification::centred, false);
    }
    return image;
}

// 11 x 22: an orange cross, dimmer in band 0 than in band 1.
juce::Image crossButton()
{
    juce::Image image (juce::Image::ARGB, 11, 22, true);
    juce::Graphics g (image);
    for (int band = 0; band < 2; ++band)
    {
        // The lines run from 2 to 9 within their band and the rounded caps add 1 more, so band 1
        // is painted from y 12 to 21 and stays clear of band 0, which ends at 11.
        const float top = 11.0f * (float) band;
        g.setColour (band == 0 ? accent.withAlpha (0.8f) : accent.brighter (0.5f));
        juce::Path cross;
        cross.startNewSubPath (2.0f, top + 2.0f);
        cross.lineTo (9.0f, top + 9.0f);
        cross.startNewSubPath (9.0f, top + 2.0f);
        cross.lineTo (2.0f, top + 9.0f);
        g.strokePath (cross, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return image;
}

// 975 x 216: a dark rounded panel with a faint rim.
juce::Image macroPanel()
{
    juce::Image image (juce::Image::ARGB, 975, 216, true);
    juce::Graphics g (image);
    // With its 1-pixel outline the panel covers x 4 to 971 and y 2 to 214, which leaves a
    // transparent margin of 4 pixels at the sides and 2 above and below.
    const juce::Rectangle<float> r (4.5f, 2.5f, 966.0f, 211.0f);
    // Alpha 0xf2 is 242 of 255, about 95 %, so a little of the background shows through. Both
    // points have x 0, which makes the gradient run straight down.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xf2262626), 0.0f, 0.0f,
                                             juce::Colour (0xf2161616), 0.0f, 216.0f, false));
    g.fillRoundedRectangle (r, 10.0f);
    g.setColour (juce::Colour (0xff5a5a5a));
    g.drawRoundedRectangle (r, 10.0f, 1.0f);
    g.setColour (brightText);
    g.setFont (labelFont (13.0f, true));
    g.drawText ("MACROS", juce::Rectangle<int> (20, 12, 80, 17), juce::Justification::centredLeft, false);
    return image;
}

// 17 x 17: an orange four-way arrow.
juce::Image macroDragger()
{
    juce::Image image (juce::Image::ARGB, 17, 17, true);
    juce::Graphics g (image);
    g.setColour (accent);
    const float c = 8.5f;
    juce::Path p;
    p.startNewSubPath (c, 2.0f);
    p.lineTo (c, 15.0f);
    p.startNewSubPath (2.0f, c);
    p.lineTo (15.0f, c);
    // The shafts stop at 2 and 15, inside the heads, which reach from the edge to 4 and from 13 to
    // 17, so the square ends stay hidden.
    g.strokePath (p, juce::PathStrokeType (1.6f));
    auto head = [&g] (float x1, float y1, float x2, float y2, float x3, float y3) {
        juce::Path t;
        t.addTriangle (x1, y1, x2, y2, x3, y3);
        g.fillPath (t);
    };
    head (c, 0.0f, c - 3.5f, 4.0f, c + 3.5f, 4.0f);
    head (c, 17.0f, c - 3.5f, 13.0f, c + 3.5f, 13.0f);
    head (0.0f, c, 4.0f, c - 3.5f, 4.0f, c + 3.5f);
    head (17.0f, c, 13.0f, c - 3.5f, 13.0f, c + 3.5f);
    return image;
}

// 855 x 408: the product's information card.
juce::Image splash()
{
    juce::Image image (juce::Image::ARGB, 855, 408, true);
    juce::Graphics g (image);
    const juce::Rectangle<float> r (0.5f, 0.5f, 854.0f, 407.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2c2c2c), 0.0f, 0.0f,
                                             juce::Colour (0xff121212), 0.0f, 408.0f, false));
    g.fillRoundedRectangle (r, 12.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (r, 12.0f, 2.0f);
    g.fillRect (60, 150, 735, 3);

    g.setColour (brightText);
    g.setFont (labelFont (64.0f, true));
    g.drawText ("Polyra 2", juce::Rectangle<int> (60, 50, 735, 90), juce::Justification::centredLeft, false);
    g.setFont (labelFont (18.0f, false));
    g.setColour (juce::Colour (0xffd2d2d2));
    g.drawText ("Version 2.1.2", juce::Rectangle<int> (60, 170, 735, 26), juce::Justification::centredLeft, false);
    g.drawText ("A polyphonic synthesizer with drawn waves, unison and two filters per voice.",
                juce::Rectangle<int> (60, 204, 735, 26), juce::Justification::centredLeft, false);
    g.drawText ("Macros, MIDI learn and a preset library shared with the Vantorel community.",
                juce::Rectangle<int> (60, 232, 735, 26), juce::Justification::centredLeft, false);
    g.setColour (accent);
    g.setFont (labelFont (22.0f, true));
    g.drawText ("Vantorel", juce::Rectangle<int> (60, 320, 735, 40), juce::Justification::centredLeft, false);
    g.setColour (juce::Colour (0xff9a9a9a));
    g.setFont (labelFont (13.0f, false));
    // Uses the same box as the line before it, justified to the other side, so the two texts share
    // one row.
    g.drawText ("Click anywhere to close.", juce::Rectangle<int> (60, 320, 735, 40), juce::Justification::centredRight, false);
    return image;
}

// 56 x 32: a soft orange glow over the logo corner.
juce::Image splashHover()
{
    juce::Image image (juce::Image::ARGB, 56, 32, true);
    juce::Graphics g (image);
    g.setColour (accent.withAlpha (0.25f));
    g.fillRoundedRectangle (0.5f, 0.5f, 55.0f, 31.0f, 6.0f);
    g.setColour (accent);
    g.drawRoundedRectangle (0.5f, 0.5f, 55.0f, 31.0f, 6.0f, 1.0f);
    return image;
}

// Reports a failure and returns false instead of ending the program, so main can go on to the next
// picture.
bool write (const juce::File& folder, const char* name, const juce::Image& image)
{
    const juce::File file = folder.getChildFile (name);
    // FileOutputStream opens an existing file at its end. Without the delete, a second run would
    // add the new PNG behind the old bytes, and readers would still show the old picture.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::fprintf (stderr, "polyra-panel-images: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: polyra-panel-images REGULAR.ttf BOLD.ttf OUTPUT-FOLDER\n");
        return 2;
    }
    regularFace = loadFace (argv[1]);
    boldFace = loadFace (argv[2]);
    if (regularFace == nullptr || boldFace == nullptr)
    {
        std::fprintf (stderr, "polyra-panel-images: cannot read the fonts\n");
        return 1;
    }
    // getChildFile resolves a relative path against the working directory and takes an absolute
    // one as it stands.
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
    folder.createDirectory();

    bool ok = write (folder, "dialog-ok.png", dialogButton ("OK"));
    // write stands to the left of && so that it runs even after a failure. With ok first, one
    // failed file would skip the pictures after it. Once false, ok stays false and main returns 1.
    ok = write (folder, "dialog-cancel.png", dialogButton ("Cancel")) && ok;
    ok = write (folder, "dialog-yes.png", dialogButton ("Yes")) && ok;
    ok = write (folder, "dialog-no.png", dialogButton ("No")) && ok;
    ok = write (folder, "cross-button.png", crossButton()) && ok;
    ok = write (folder, "macro-panel.png", macroPanel()) && ok;
    ok = write (folder, "macro-dragger.png", macroDragger()) && ok;
    ok = write (folder, "splash.png", splash()) && ok;
    ok = write (folder, "splash-hover.png", splashHover()) && ok;
    return ok ? 0 : 1;
}
