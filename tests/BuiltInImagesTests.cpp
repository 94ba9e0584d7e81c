// The built-in pictures: each has the size and frame layout its control cuts it by, and fixed
// pixels (the generator draws the same picture on every run and machine).
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Checks the built-in pictures against a table that both tests walk row by row. The first test
// loads each picture by name and compares its size, its frame divisibility and a hash of its
// pixels with the row. The second cuts the picture into frames using the row's numbers and
// compares each frame with the one before it. A row is thus both the expected result and the
// cutting plan, so a wrong frame count or direction makes the second test compare the wrong areas.
struct ImageCase
{
    // Both the key the picture is loaded by and the label shown when a check fails.
    const char* name;
    // Width and height are those of the whole strip, not of one frame.
    int width;
    int height;
    // Must be at least 1, because the tests divide by it; a picture without frames to switch
    // between has 1.
    int frames;      // stacked vertically unless sideBySide
    bool sideBySide;
    // Compared as text with the computed hash, so a deliberate change to a drawing needs a new
    // value here.
    const char* pixelHash;
};

// Fields follow the order of the struct. For example, the knob is 4356 high with 121 frames, so
// each frame is 36 by 36; the page switch is 234 wide with 13 frames side by side, so each is 18
// by 195.
const ImageCase imageCases[] = {
    { "knob.png", 36, 4356, 121, false, "7fb9a2e70a6bcdfb2c2ff19b0e761a5f" },
    { "knob-disabled.png", 36, 4356, 121, false, "719cfffbc27b566cb1fbeabe37657bb3" },
    { "knob-alt.png", 36, 4356, 121, false, "c06d82cc651699be63d94bb48b8c55ec" },
    { "knob-alt-disabled.png", 36, 4356, 121, false, "41a8dfc068554f32d3cd92a0912a72a2" },
    { "tick.png", 10, 10, 1, false, "8d322595228c1fa8e8d6c53b68e8af2b" },
    { "menu-quality.png", 127, 30, 2, false, "4fbfc5cd47bec2f8d37a8d88a7305b39" },
    { "menu-modulation-mode.png", 41, 30, 2, false, "ea336a8ae90fbfdaf3e0e98c9b4cea84" },
    { "menu-pitchbend.png", 84, 30, 2, false, "e6cfa1c05ffb93b7ab487763e046a42f" },
    { "menu-small-number.png", 34, 30, 2, false, "b47eb0fce51d1778bb340cab0dbe20c1" },
    { "menu-mode.png", 52, 30, 2, false, "ec8b3237ce2b2c48ec62a2d5a0af9de2" },
    { "menu-wave.png", 60, 30, 2, false, "0efa98bb1795b8d9543897306600c24d" },
    { "menu-routing.png", 90, 30, 2, false, "bdefdc72349f9528b4c69bbfec198a9b" },
    { "menu-filter.png", 74, 30, 2, false, "e53ae2d7a432004236806660ad29bb62" },
    { "menu-lfo.png", 78, 60, 4, false, "8a95f6817a3798f1a3b7d4398fbc50bc" },
    { "button-show.png", 17, 48, 3, false, "c4acad0a502bef15cdfcdab9a774d2bb" },
    { "button-macro-edit.png", 17, 64, 4, false, "50bb86ba91602c8e23daa736cbfa4d42" },
    { "switch-envelope.png", 54, 57, 3, true, "84f3af1ec63a2535fb0c962f354baa48" },
    { "switch-page.png", 234, 195, 13, true, "6fc8477929d0e905c0676f4d97ec9773" },
    { "button-browser.png", 62, 34, 2, false, "039b04e4236d03f6d6a717fb850dc8e7" },
    { "button-init.png", 46, 34, 2, false, "17c15dd306a9c08d0a04180f677d418a" },
    { "button-save.png", 47, 34, 2, false, "9ed5774adece0bb7b23ba7a781f9fa95" },
    { "button-midi-learn.png", 47, 68, 4, false, "65c4de1a9d43d0945064f6cadbb664f0" },
    { "button-synth.png", 46, 34, 2, false, "3b667c9ed4d7227d322b199401263b98" },
    { "button-sync.png", 49, 34, 2, false, "4c0bc6a89c3c37ff5ebe1a32bf76282f" },
    { "button-profile.png", 53, 28, 2, false, "48435a78ee451601e9e404f6664d7103" },
    { "button-previous-preset.png", 16, 48, 3, false, "df00f4e1ff48788f936a045c55ae4808" },
    { "button-next-preset.png", 16, 48, 3, false, "a026546434899fc0f0fad3846390aaf9" },
    { "button-first-page.png", 22, 51, 3, false, "ab66439afee2194a81e5c1d6a81c7d86" },
    { "button-previous-page.png", 16, 51, 3, false, "63b6e7676249eb7f1f81c9c08f0d86d8" },
    { "button-next-page.png", 16, 51, 3, false, "c91f3234c19f7179515aba1ea5136a3e" },
    { "button-last-page.png", 22, 51, 3, false, "484620e56a6c37677359fecbb4d985e0" },
    { "tool-scale-width.png", 18, 54, 3, false, "8d188b88c6080c1b4f5f0bfa44d8843f" },
    { "tool-grid.png", 18, 54, 3, false, "08538c903b0ac09240abf1e8528a742a" },
    { "tool-snap.png", 18, 72, 4, false, "fb126365420df769bf34b880dd67bc10" },
    { "tool-note-grid.png", 18, 72, 4, false, "60bf9952ef915a4ba569eec6fd2aa852" },
    { "tool-invert-y.png", 18, 54, 3, false, "4889accdd959c2915620b31deacf133d" },
    { "tool-invert-x.png", 18, 54, 3, false, "f4ce37130b116dce030bf0444e88538f" },
    { "tool-shrink-center.png", 18, 54, 3, false, "264e39057737c289cbb3e352475947ae" },
    { "tool-grow-center.png", 18, 54, 3, false, "5f93afedb601a6b20674d6ecb9d53809" },
    { "tool-shrink-bottom.png", 18, 54, 3, false, "d6f0a17068696f354a0265af7af5303e" },
    { "tool-grow-bottom.png", 18, 54, 3, false, "fab2e06541c1556b5c219768f633293f" },
    { "tool-move-left.png", 18, 54, 3, false, "9ec222c8e9459cdabf0f8df5609a19d9" },
    { "tool-move-right.png", 18, 54, 3, false, "4c817b69082dfa44fed6b3da936ef1f8" },
    { "tool-flat-low.png", 18, 54, 3, false, "f7b2071ef340e72febf507222e323c89" },
    { "tool-flat-centre.png", 18, 54, 3, false, "98d58306c9592a57ee49315ad9186f7e" },
    { "tool-sine.png", 18, 54, 3, false, "e0f2aad45604bd32163c93f2a1b90df2" },
    { "tool-saw.png", 18, 54, 3, false, "c4de64cb950c80ed31676cfef0bffc52" },
    { "tool-square.png", 18, 54, 3, false, "51ac1f570f50d6149e7a9b227a57bded" },
    { "tool-pulse.png", 18, 54, 3, false, "9694be909cc99cbd86c588d8683a030d" },
    { "tool-triangle.png", 18, 54, 3, false, "d0ae1a288e314f7c9d0784bdf87fd635" },
    { "tool-random.png", 18, 54, 3, false, "67beab0ebf0948a9d6d9a73287c641cf" },
    { "tool-undo.png", 18, 54, 3, false, "68e7f1048ca42ca5132adfdb56279359" },
    { "tool-redo.png", 18, 54, 3, false, "346445becd90b918b39f583300b43df5" },
    { "tool-snapshot.png", 18, 54, 3, false, "c9bd8b570574dacb50af7ed50132d90a" },
    { "tool-recall.png", 18, 54, 3, false, "4217c62cfb2323771284d5c425ff6094" },
    { "tool-zoom-attack.png", 18, 72, 4, false, "5f30b6520d1d4807058c38c5e1191a44" },
    { "tool-zoom-decay.png", 18, 72, 4, false, "aaeaa5328b7ee9d0cb11d863b14ef37c" },
    { "tool-zoom-sustain.png", 18, 72, 4, false, "3968232215fbc2dbd5cf1687ed128b4a" },
    { "tool-linear.png", 18, 54, 3, false, "855d3edb6665df86e5d562ef5dd50a63" },
    { "tool-exponential.png", 18, 54, 3, false, "eca2ee2ad62d4e69967a4495b11ad593" },
    { "point-handle-1.png", 17, 17, 1, false, "693c1147868a5fc0aa2a4b45ff67e00e" },
    { "point-handle-2.png", 17, 17, 1, false, "86d545558225c52ec2e833e8ade6b312" },
    { "point-handle-3.png", 17, 17, 1, false, "901228480f8ad98fc627a150af6b01be" },
    { "point-hover.png", 17, 18, 1, false, "de5548dc87ae0419add33a74e9bca3b6" },
    { "point-drag.png", 17, 18, 1, false, "a73ac6dd605b1b56ee5fb45c6eb5759b" },
    { "synth-page.png", 975, 728, 1, false, "eb518f7737361cbfdfc97e6922fd386f" },
    { "browser-page.png", 975, 728, 1, false, "d3a54f213a4d59dfb988e7050a8e9e75" },
};

// Gives the area of one frame in image coordinates, with index counted from 0 and below the row's
// frame count.
juce::Rectangle<int> frameOf (const ImageCase& c, int index)
{
    // Side by side, only x moves: frame 2 of the envelope switch starts at 2 * 54 / 3 = 36 and is
    // 18 wide and the full 57 high.
    if (c.sideBySide)
        return { index * c.width / c.frames, 0, c.width / c.frames, c.height };
    // Stacked, only y moves: frame 3 of the LFO menu starts at 3 * 60 / 4 = 45 and is 15 high.
    return { 0, index * c.height / c.frames, c.width, c.height / c.frames };
}

// Compares two areas of one image by their offsets from each top left corner, stopping at the
// first difference. The size comes from the first area alone, so both must be equally large, as
// two frames of one row are.
bool sameFramePixels (const juce::Image& image, const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (image.getPixelAt (a.getX() + x, a.getY() + y) != image.getPixelAt (b.getX() + x, b.getY() + y))
                return false;
    // Also reached when the first area is empty, since no pixel was compared.
    return true;
}
} // namespace

TEST (BuiltInImages, EachHasItsSizeFramesAndFixedPixels)
{
    for (const auto& c : imageCases)
    {
        // Adds the picture's name to any failure in this pass, as the checks themselves print only
        // values.
        SCOPED_TRACE (c.name);
        const auto image = vn::test::builtInImage (c.name);
        // A failed assertion leaves the whole test, so the rows after it are not checked; the
        // expectations below let the loop go on.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        // The frames must fill the strip exactly, since the integer division in frameOf would
        // otherwise drop the remainder: 4356 % 121 is 0, whereas a height of 4360 would leave 4
        // rows over.
        EXPECT_EQ ((c.sideBySide ? c.width : c.height) % c.frames, 0);
        // Wrapping the expected text in a juce::String makes this a comparison of contents.
        EXPECT_EQ (vn::test::pixelHash (image), juce::String (c.pixelHash));
    }
}

TEST (BuiltInImages, NoTwoFramesOfAStripLookAlike)
{
    // A frame that repeats its neighbour would show a state change as nothing at all.
    for (const auto& c : imageCases)
    {
        SCOPED_TRACE (c.name);
        const auto image = vn::test::builtInImage (c.name);
        // An image that failed to load reads as transparent everywhere, which would make its
        // frames look identical, so the test stops here instead.
        ASSERT_TRUE (image.isValid());
        // Starts at 1 so that each frame has a predecessor: 4 frames give the pairs 0 and 1, 1 and
        // 2, 2 and 3, while a picture with a single frame gives none.
        for (int i = 1; i < c.frames; ++i)
            EXPECT_FALSE (sameFramePixels (image, frameOf (c, i - 1), frameOf (c, i))) << "frames " << i - 1 << " and " << i;
    }
}
