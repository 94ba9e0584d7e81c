// The editor's look: the built-in face in use, labels, image buttons' bands, popup menus and the
// image combo boxes.
#include "controls/Button.h"
#include "controls/Font.h"
#include "controls/Label.h"
#include "controls/Layout.h"
#include "controls/Menu.h"
#include "controls/Palette.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <list>

namespace
{
class LookAndFeelTest : public testing::Test
{
protected:
    // Runs before each test body, so JUCE's GUI side is up before fonts, images or components are
    // made.
    void SetUp() override { vn::test::useJuceGui(); }
};

// A strip of `frames` bands, band i filled with a colour of its own, as PNG bytes. The bytes stay
// alive to the end: JUCE's image cache knows in-memory PNGs by their address.
const juce::MemoryBlock& stripPng (int width, int frameHeight, int frames)
{
    // A list, because adding to it leaves earlier blocks where they are, so the references handed
    // out stay valid. Static, so that no address is freed and reused for another strip, for which
    // the cache would then return the old picture.
    static std::list<juce::MemoryBlock> kept;
    juce::Image image (juce::Image::ARGB, width, frameHeight * frames, true);
    juce::Graphics g (image);
    for (int i = 0; i < frames; ++i)
    {
        // Band 0 is (40, 0, 200) and band 3 is (160, 0, 80), so the bands of a four-band strip
        // differ clearly in both red and blue.
        g.setColour (juce::Colour (static_cast<juce::uint8> (40 * (i + 1)), 0, static_cast<juce::uint8> (200 - 40 * i)));
        g.fillRect (0, i * frameHeight, width, frameHeight);
    }
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    kept.push_back (out.getMemoryBlock());
    return kept.back();
}

// Repeats the formula of stripPng and has to change together with it; band 2 gives (120, 0, 120).
juce::Colour bandColour (int band)
{
    return juce::Colour (static_cast<juce::uint8> (40 * (band + 1)), 0, static_cast<juce::uint8> (200 - 40 * band));
}
} // namespace

TEST_F (LookAndFeelTest, TheBuiltInFaceIsTheOneInUse)
{
    const vn::Font font (1, 0);
    // Compares the typeface objects themselves, so a different face that merely reports the same
    // name would not pass.
    EXPECT_EQ (font.get().getTypefacePtr().get(), vn::Font::getRegularTypeface().get());
    EXPECT_EQ (font.get().getTypefaceName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ (font.get().getHeight(), 11.4f);
    // Measured with the built-in face; a fallback face gives another width.
    EXPECT_NEAR (font.get().getStringWidthFloat ("Cutoff 18.1kHz"), 72.866f, 0.01f);

    const vn::Font bold (1, juce::Font::bold);
    EXPECT_EQ (bold.get().getTypefacePtr().get(), vn::Font::getBoldTypeface().get());

    // Indexed by the font's type number; type 1 is the 11.4 already seen above.
    const float heights[] = { 10.0f, 11.4f, 13.8f, 14.8f };
    for (int type = 0; type < 4; ++type)
        EXPECT_FLOAT_EQ (vn::Font (type, 0).get().getHeight(), heights[type]) << type;
}

TEST_F (LookAndFeelTest, ALabelKeepsItsTextUnsqueezedAtTheBottomLeft)
{
    vn::Label label (1, "A caption far longer than its label");
    label.setBounds (0, 0, 40, 12);
    // JUCE squeezes long label text down to this scale before cutting it, so 1.0 means no
    // squeezing at all.
    EXPECT_EQ (label.getMinimumHorizontalScale(), 1.0f);
    // JUCE's flags for left (1) and bottom (16) added together.
    EXPECT_EQ (label.getJustificationType().getFlags(), 17);
    EXPECT_EQ (label.getBorderSize(), juce::BorderSize<int> (0));
    EXPECT_EQ (label.getFont().getTypefacePtr().get(), vn::Font::getRegularTypeface().get());
}

// A toggling button with 2 bands shows only on or off. With 4 bands it has an idle and a hover
// band for on (0, 1) and for off (2, 3). A button that does not toggle starts at band 0, goes to 1
// under the mouse, and in the 3-band case to 2 when pressed there.
TEST_F (LookAndFeelTest, AButtonDrawsTheBandOfItsState)
{
    struct Case { int frames; bool toggles; bool on; bool over; bool down; int band; };
    const Case cases[] = {
        { 2, true, true, false, false, 0 }, { 2, true, true, true, false, 0 },
        { 2, true, false, false, false, 1 }, { 2, true, false, true, true, 1 },
        { 4, true, true, false, false, 0 }, { 4, true, true, true, false, 1 },
        { 4, true, false, false, false, 2 }, { 4, true, false, true, false, 3 },
        { 3, false, true, false, false, 0 }, { 3, false, true, true, false, 1 },
        { 3, false, true, true, true, 2 }, { 2, false, true, true, true, 1 },
        { 4, false, true, true, true, 1 }, { 2, false, true, false, true, 0 },
    };
    for (const auto& c : cases)
    {
        const auto& png = stripPng (12, 8, c.frames);
        vn::Button button (png.getData(), static_cast<int> (png.getSize()), c.frames, c.toggles);
        EXPECT_TRUE (button.getToggleState());  // every button starts on
        // The size is that of one band, not of the whole strip, which is 8 times the number of
        // frames high.
        EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 12, 8));
        // Set in every case, as the button would otherwise stay on.
        button.setToggleState (c.on, juce::dontSendNotification);
        // The mouse state is passed in as arguments, so no real pointer is needed for the hover
        // and press cases.
        EXPECT_EQ (button.getBandFor (c.over, c.down), c.band)
            << c.frames << " frames, toggles " << c.toggles << ", on " << c.on << ", over " << c.over << ", down " << c.down;
    }

    // What is drawn is that band: an idle toggling 4-band button switched off shows band 2.
    const auto& png = stripPng (12, 8, 4);
    vn::Button button (png.getData(), static_cast<int> (png.getSize()), 4, true);
    button.setToggleState (false, juce::dontSendNotification);
    // The pixel is the middle of the 12 by 8 button, and a strip's bands are of one colour
    // throughout.
    EXPECT_EQ (vn::test::snapshot (button).getPixelAt (6, 4), bandColour (2));
}

TEST_F (LookAndFeelTest, PopupMenuItemsAreEighteenHighAndSeparatorsThree)
{
    vn::Layout layout;
    int width = 0, height = 0;
    // 99 is the standard height JUCE would offer; the results show that it does not decide the
    // row's height.
    layout.getIdealPopupMenuItemSize ("Normal, Bandlimited", false, 99, width, height);
    EXPECT_EQ (height, 18);
    // The width is the text measured in font type 2 plus 28 pixels.
    EXPECT_EQ (width, vn::Font (2, 0).get().getStringWidth ("Normal, Bandlimited") + 28);
    layout.getIdealPopupMenuItemSize ({}, true, 99, width, height);
    EXPECT_EQ (height, 3);
    EXPECT_EQ (layout.getPopupMenuFont().getTypefacePtr().get(), vn::Font::getRegularTypeface().get());
    // A null shadower means the menu gets no drop shadow component. The temporary component lives
    // until the end of the statement, long enough for the call.
    EXPECT_EQ (layout.createDropShadowerForComponent (*std::make_unique<juce::Component>()), nullptr);
}

TEST_F (LookAndFeelTest, ATickedPopupItemShowsTheTickPictureInsteadOfJucesMark)
{
    vn::Layout layout;
    ASSERT_TRUE (layout.getTickImage().isValid());
    EXPECT_EQ (layout.getTickImage().getBounds(), juce::Rectangle<int> (0, 0, 10, 10));

    // Draws one row on a fresh black image and counts the orange pixels in its left 20 columns,
    // where the tick goes.
    auto orangePixels = [&] (bool ticked)
    {
        juce::Image image (juce::Image::ARGB, 120, 18, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        layout.drawPopupMenuItem (g, { 0, 0, 120, 18 }, false, true, false, ticked, false, "1/16", {}, nullptr, nullptr);
        int count = 0;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 20; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // Orange here needs high red, middling green and low blue. White or grey text is
                // not counted, since its blue is as high as its red.
                count += (p.getRed() > 150 && p.getGreen() > 60 && p.getGreen() < 160 && p.getBlue() < 80) ? 1 : 0;
            }
        return count;
    };
    // A low bar out of 360 pixels, so soft edges of the picture do not matter, while the unticked
    // row must have none.
    EXPECT_GT (orangePixels (true), 5);
    EXPECT_EQ (orangePixels (false), 0);
}

TEST_F (LookAndFeelTest, AMenuShowsItsFrameAndDimsItsTextWhenItOrAParentIsDisabled)
{
    vn::Layout layout;
    const auto& png = stripPng (40, 15, 4);
    juce::Component parent;
    parent.setSize (100, 40);
    vn::Menu menu (png.getData(), static_cast<int> (png.getSize()), 4);
    menu.setLookAndFeel (&layout);
    parent.addAndMakeVisible (menu);
    EXPECT_EQ (menu.getBounds(), juce::Rectangle<int> (0, 0, 40, 15));

    // The colour checks come after a snapshot, so the menu has painted itself in its present state
    // by the time they read it.
    vn::test::snapshot (menu);
    EXPECT_EQ (menu.findColour (juce::ComboBox::textColourId), vn::brightTextColour);
    EXPECT_EQ (vn::test::snapshot (menu).getPixelAt (20, 12), bandColour (0));

    // Only the parent is disabled; JUCE counts a child as disabled when any of its parents is, and
    // the menu has to follow that.
    parent.setEnabled (false);
    EXPECT_EQ (vn::test::snapshot (menu).getPixelAt (20, 12), bandColour (2));  // disabled band
    EXPECT_EQ (menu.findColour (juce::ComboBox::textColourId), vn::dimTextColour);

    parent.setEnabled (true);
    vn::test::snapshot (menu);
    EXPECT_EQ (menu.findColour (juce::ComboBox::textColourId), vn::brightTextColour);
    menu.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelTest, APopupMenuLooksAsItsReferencePicture)
{
    // Background, a header-less list with a ticked item, a highlighted one and a separator.
    vn::Layout layout;
    const int width = 140;
    struct Item { const char* text; bool separator, ticked, highlighted; };
    const Item items[] = { { "1/128", false, false, false }, { "1/64", false, true, false }, { "", true, false, false },
                           { "1/16", false, false, true }, { "1/8d (3/16)", false, false, false } };
    // The 8 pixels are a margin of 4 above and 4 below the rows, which is why drawing starts at y
    // = 4.
    int height = 8;
    for (const auto& item : items)
    {
        int w = 0, h = 0;
        layout.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
        height += h;
    }
    // Four text rows and a separator: 8 + 72 + 3 = 83.
    EXPECT_EQ (height, 8 + 4 * 18 + 3);

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    // An opaque ground first, so the picture does not depend on what the background drawing leaves
    // transparent.
    g.fillAll (juce::Colour (0xff161616));
    layout.drawPopupMenuBackground (g, width, height);
    int y = 4;
    for (const auto& item : items)
    {
        int w = 0, h = 0;
        layout.getIdealPopupMenuItemSize (item.text, item.separator, 0, w, h);
        const auto textColour = layout.findColour (juce::PopupMenu::textColourId);
        // Rows span the full width less 4 pixels at each side, 132 here; the ideal width w is not
        // used.
        layout.drawPopupMenuItem (g, { 4, y, width - 8, h }, item.separator, true, item.highlighted, item.ticked, false,
                                  item.text, {}, nullptr, &textColour);
        y += h;
    }
    juce::String message;
    EXPECT_TRUE (vn::test::matchesReferenceImage (image, "snapshot-popup-menu.png", 8, message)) << message;
}
