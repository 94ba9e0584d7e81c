// The progress panel, the scrolling text and info line, and the splash with its hot spot.

#include "controls/InfoLabel.h"
#include "controls/ButtonControl.h"
#include "controls/ProgressPanel.h"
#include "controls/ScrollableText.h"
#include "controls/Splash.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"
#include "support/DesktopInput.h"
#include "support/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace vn;
using namespace vn::test;

namespace
{
// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object and deletes it, so nothing here may delete it.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

// An open editor (on a recording processor) with a recorder on the ids the panels post.
struct Bus
{
    Bus()
    {
        // The recorder hears only the four ids registered here. An event with another id leaves no
        // entry, so the counts in the tests say nothing about it.
        EventDispatcher& dispatcher = *editor->getEventDispatcher();
        for (int id : { eventids::refreshPresetList, eventids::cancelSync })
            dispatcher.addResponder (&recorder, actionEventType, id);
        for (int id : { eventids::infoText, eventids::clearInfoText })
            dispatcher.addResponder (&recorder, stringEventType, id);
    }

    // Runs the dispatcher's timer step by hand. The tests post first and call this before they
    // read the recorder, so the moment of delivery doesn't depend on a running timer.
    void deliver() { editor->getEventDispatcher()->timerCallback(); }

    EventCapture recorder;  // outlives the editor's dispatcher
    // Members are destroyed in reverse order: the editor first, then the processor that opened it,
    // then the log the processor was given. Keep this order when adding members.
    CallLog log;
    ProbeProcessor processor { log };
    std::unique_ptr<ProbeEditor> editor { processor.openProbe() };
};

int countPixels (const juce::Image& image, juce::Colour colour, int row)
{
    // Counts exact colour matches, so a blended or antialiased pixel counts for neither colour and
    // makes the two totals fall short of the bar's width.
    int n = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        n += image.getPixelAt (x, row) == colour ? 1 : 0;
    return n;
}

// The fill is the fraction of 219 pixels with the remainder dropped: 0.5 gives 109.5 and fills
// 109, 0.999 gives 218.78 and fills 218. Rounding to nearest would fill 110 and 219 instead, so
// these two cases tell the methods apart.
TEST (ProgressPanelTest, TheBarFillsTruncatedWholePixels)
{
    Bus bus;
    ProgressPanel panel (bus.editor.get());
    panel.setVisible (true);
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 0.5f, 109 }, { 0.999f, 218 }, { 1.0f, 219 } };
    for (const auto& [fraction, filled] : cases)
    {
        panel.setProgress (fraction);
        const auto image = panel.getBar().createComponentSnapshot (panel.getBar().getLocalBounds());
        ASSERT_EQ (image.getWidth(), 219);
        ASSERT_EQ (image.getHeight(), 2);
        EXPECT_EQ (countPixels (image, juce::Colour (0xffee7105), 1), filled) << fraction;
        EXPECT_EQ (countPixels (image, juce::Colour (0xff1e1e1e), 1), 219 - filled) << fraction;
    }
}

// Ten progress changes followed by two paints must yield a single event: the changes merge into
// one pending refresh, the first paint posts it and the second finds nothing left to post. A
// snapshot paints synchronously, so no window is needed.
TEST (ProgressPanelTest, ThePaintAfterProgressPostsOneRefresh)
{
    Bus bus;
    ProgressPanel panel (bus.editor.get());
    for (int i = 0; i < 10; ++i)
        panel.setProgress ((float) i / 10.0f);
    (void) panel.createComponentSnapshot (panel.getLocalBounds());
    (void) panel.createComponentSnapshot (panel.getLocalBounds());
    bus.deliver();
    EXPECT_EQ (bus.recorder.count (actionEventType, eventids::refreshPresetList), 1);

    panel.setProgress (0.5f);
    bus.deliver();
    // The recorder is never cleared, so counts accumulate: still 1 means that setting the progress
    // added nothing by itself.
    EXPECT_EQ (bus.recorder.count (actionEventType, eventids::refreshPresetList), 1) << "not before a paint";
    (void) panel.createComponentSnapshot (panel.getLocalBounds());
    bus.deliver();
    EXPECT_EQ (bus.recorder.count (actionEventType, eventids::refreshPresetList), 2);
}

// Visibility of the panel acts on its children while the panel itself stays visible. The cancel
// button has a switch of its own: showing the panel leaves it hidden, but hiding the panel hides
// it too.
TEST (ProgressPanelTest, ShowingAndHidingTheChildren)
{
    Bus bus;
    ProgressPanel panel (bus.editor.get());
    // isVisible() reads a component's own flag and ignores its parents, so the four states can be
    // checked without putting the panel on the desktop.
    auto shown = [&panel] {
        return std::array<bool, 4> { panel.isVisible(), panel.getBar().isVisible(), panel.getStatusLabel().isVisible(),
                                     panel.getCancelButton().isVisible() };
    };
    using Shown = std::array<bool, 4>;
    EXPECT_EQ (shown(), (Shown { true, false, false, false })) << "a new panel shows nothing";
    panel.setVisible (true);
    EXPECT_EQ (shown(), (Shown { true, true, true, false }));
    panel.setCancelButtonVisible (true);
    EXPECT_EQ (shown(), (Shown { true, true, true, true }));
    panel.setVisible (false);
    EXPECT_EQ (shown(), (Shown { true, false, false, false }));

    EXPECT_EQ (panel.getBounds().getWidth(), 418);
    EXPECT_EQ (panel.getBounds().getHeight(), 22);
    EXPECT_EQ (panel.getBar().getBounds(), juce::Rectangle<int> (0, 8, 219, 2));
    EXPECT_EQ (panel.getCancelButton().getBounds(), juce::Rectangle<int> (229, 4, 11, 11));
    EXPECT_EQ (panel.getStatusLabel().getBounds(), juce::Rectangle<int> (245, 0, 191, 15));
    panel.setStatusText ("Downloading presets");
    EXPECT_EQ (panel.getStatusLabel().getText(), "Downloading presets");
}

// Pointer events need a real window, hence the desktop peer. The pointer starts over the bar and
// ends there, so the button sees one enter, one click and one exit, and each must post exactly one
// event.
TEST (ProgressPanelTest, TheCancelButtonCancelsTheSyncAndExplainsItself)
{
    Bus bus;
    juce::Component window;
    ProgressPanel panel (bus.editor.get());
    window.setBounds (30, 30, 500, 60);
    window.addAndMakeVisible (panel);
    window.addToDesktop (0);
    window.setVisible (true);
    panel.setVisible (true);
    panel.setCancelButtonVisible (true);

    // Over the bar: nothing; over the button: its help; a click cancels.
    movePointer (panel, { 100, 9 });
    movePointer (panel.getCancelButton(), { 5, 5 });
    clickCentre (panel.getCancelButton());
    movePointer (panel, { 100, 9 });
    bus.deliver();
    window.removeFromDesktop();

    EXPECT_EQ (bus.recorder.count (actionEventType, eventids::cancelSync), 1);
    ASSERT_EQ (bus.recorder.count (stringEventType, eventids::infoText), 1);
    for (const auto& e : bus.recorder.entries)
        if (e.id == eventids::infoText)
            EXPECT_TRUE (e.text.startsWith ("Cancel syncing with the server database.")) << e.text;
    EXPECT_EQ (bus.recorder.count (stringEventType, eventids::clearInfoText), 1);
}

// A text of n lines in the info font.
juce::String lines (int n)
{
    juce::StringArray all;
    for (int i = 0; i < n; ++i)
        all.add ("Line " + juce::String (i + 1));
    // No newline follows the last line, so the text is n lines high without an empty one at the
    // end.
    return all.joinIntoString ("\n");
}

TEST (ScrollableTextTest, AShortTextNeverMoves)
{
    Bus bus;
    ScrollableText text (bus.editor.get(), "One line.", 2);
    text.setSize (300, 80);
    EXPECT_FALSE (text.getNeedsScrolling());
    // 500 ticks is longer than the full cycle of about 376 that the tall text below goes through,
    // so a late start of movement would show too.
    for (int i = 0; i < 500; ++i)
    {
        text.tick();
        ASSERT_EQ (text.getTextTop(), 0) << "tick " << i;
    }
}

TEST (ScrollableTextTest, ATallTextRestsRisesRestsAndStartsAgain)
{
    Bus bus;
    ScrollableText text (bus.editor.get(), lines (30), 2);
    text.setSize (300, 400);
    // The height is measured at the final width, then the box is made 100 pixels shorter than the
    // text. The overflow is therefore exactly 100 whatever the font's line height, and the top
    // must stay between -100 and 0.
    const int tall = text.getTextHeight();
    ASSERT_GT (tall, 120);
    text.setSize (300, tall - 100);
    ASSERT_TRUE (text.getNeedsScrolling());

    // -1 stands for "not seen yet". If a phase never comes within 400 ticks, its value stays -1
    // and fails the comparison at the end.
    int firstRise = -1, reachedEnd = -1, jumpedBack = -1, previousTop = 0;
    for (int tick = 1; tick <= 400 && jumpedBack < 0; ++tick)
    {
        text.tick();
        const int top = text.getTextTop();
        ASSERT_GE (top, -100);
        ASSERT_LE (top, 0);
        if (firstRise < 0 && top < 0)
            firstRise = tick;
        if (reachedEnd < 0 && top == -100)
            reachedEnd = tick;
        // Requires -100 on the tick just before, so only a jump straight back to the top counts,
        // not a gradual return.
        if (top == 0 && previousTop == -100)
            jumpedBack = tick;
        previousTop = top;
    }
    // 20 pixels of rest at 0.4 a tick (the offset truncated toward zero shows the first pixel of
    // rise at -1.2), 100 pixels of rise, a 30-pixel rest (float steps: +-1 tick).
    EXPECT_NEAR (firstRise, 53, 1);
    // 20 / 0.4 = 50 ticks of rest plus 100 / 0.4 = 250 ticks of rise.
    EXPECT_NEAR (reachedEnd, 300, 1);
    // The rest at the end takes 30 / 0.4 = 75 ticks, up to 375, and the next tick shows the top
    // again.
    EXPECT_NEAR (jumpedBack, 376, 1);
}

TEST (ScrollableTextTest, ANewSizeOrTextStartsFromTheTopAgain)
{
    Bus bus;
    ScrollableText text (bus.editor.get(), lines (30), 2);
    text.setSize (300, 100);
    // 120 ticks pass the 50 of rest and leave 70 of rise, about 28 pixels, so there is an offset
    // for the new size to reset.
    for (int i = 0; i < 120; ++i)
        text.tick();
    ASSERT_LT (text.getTextTop(), 0);
    text.setSize (280, 100);
    EXPECT_EQ (text.getTextTop(), 0);
    for (int i = 0; i < 120; ++i)
        text.tick();
    // Scrolling must also resume after the resize; otherwise the next check for 0 would pass
    // without a reset.
    ASSERT_LT (text.getTextTop(), 0);
    text.setText (lines (40));
    EXPECT_EQ (text.getTextTop(), 0);
    text.setText ("Short");
    EXPECT_FALSE (text.getNeedsScrolling());
}

TEST (InfoLabelTest, HelpTextsGiveWayToTheTextBeforeThem)
{
    // One event to post and the label's text expected right after its delivery. In these sequences
    // id 1 sets the lasting text, id 2 lays a help text over it and id 3 takes the help text away.
    struct Step
    {
        int id;
        const char* text;
        const char* shown;
    };
    // The second hover must not store "Cutoff" as the text to return to, and a repeated leave must
    // not disturb the restored text.
    const std::vector<std::vector<Step>> sequences = {
        // Two hovers in a row, then leaving: back to the text before the first.
        { { 1, "Preset loaded.", "Preset loaded." }, { 2, "Cutoff", "Cutoff" }, { 2, "Resonance", "Resonance" },
          { 3, "", "Preset loaded." }, { 3, "", "Preset loaded." } },
        // A status text during a hover stays after leaving.
        { { 1, "Old status", "Old status" }, { 2, "Cutoff", "Cutoff" }, { 1, "New status", "New status" },
          { 3, "", "New status" } },
        // Leaving without a hover changes nothing.
        { { 3, "", " " }, { 1, "Ready", "Ready" }, { 3, "", "Ready" } },
    };
    for (const auto& sequence : sequences)
    {
        // A new editor and label for each sequence, so no remembered text carries over from the
        // one before.
        Bus bus;
        InfoLabel label (bus.editor.get(), " ");
        label.setSize (400, 40);
        EventPoster poster;
        poster.setDispatcher (bus.editor->getEventDispatcher());
        for (const auto& step : sequence)
        {
            poster.postStringEvent (step.id, step.text);
            bus.deliver();
            EXPECT_EQ (label.getText(), juce::String (step.shown)) << step.id << " " << step.text;
        }
    }
}

// The click leaves a single space, not an empty string, and doesn't block later texts: a status
// event still replaces the blank.
TEST (InfoLabelTest, AClickLeavesABlankLine)
{
    Bus bus;
    juce::Component window;
    InfoLabel label (bus.editor.get(), " ");
    window.setBounds (30, 30, 400, 60);
    label.setBounds (0, 0, 400, 40);
    window.addAndMakeVisible (label);
    window.addToDesktop (0);
    window.setVisible (true);

    label.setText ("Polyra 2.1.2");
    clickCentre (label);
    EXPECT_EQ (label.getText(), " ");
    EventPoster poster;
    poster.setDispatcher (bus.editor->getEventDispatcher());
    poster.postStringEvent (eventids::statusText, "Saved.");
    bus.deliver();
    EXPECT_EQ (label.getText(), "Saved.");
    window.removeFromDesktop();
}

// PNG is lossless, so the card's exact colours survive encoding and can be compared after the
// splash has drawn them.
juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// A window of the editor's size with a page, the splash over it (its card all green) and the
// hot spot on the page.
struct SplashFixture
{
    SplashFixture()
    {
        juce::Image card (juce::Image::ARGB, 855, 408, true);
        card.clear (card.getBounds(), juce::Colour (0xff00ff00));
        png = pngOf (card);

        window.setBounds (10, 10, 975, 728);
        page.setBounds (0, 0, 975, 728);
        // The splash receives a raw pointer into the PNG data. The block is a member declared
        // before the splash, so it stays alive as long as the splash does.
        splash = std::make_unique<Splash> (bus.editor.get(), &page, png.getData(), (int) png.getSize());
        hotSpot = std::make_unique<SplashClickArea> (bus.editor.get(), splash.get(), juce::String());
        window.addAndMakeVisible (page);
        page.addAndMakeVisible (*hotSpot);
        // Added after the page, so it lies on top, and without being made visible, so each test
        // starts with the splash closed.
        window.addChildComponent (*splash);
        window.addToDesktop (0);
        window.setVisible (true);
        pump (30);
    }

    ~SplashFixture() { window.removeFromDesktop(); }

    // Declared first and so destroyed last: the splash and the hot spot were both built with a
    // pointer to its editor.
    Bus bus;
    juce::Component window;
    juce::Component page;
    juce::MemoryBlock png;
    std::unique_ptr<Splash> splash;
    std::unique_ptr<SplashClickArea> hotSpot;
};

// Centring gives a left edge of (975 - 855) / 2 = 60 and a top of (728 - 408) / 2 = 160, so the
// card's last pixel is (914, 567). The four outside points each lie one pixel beyond a different
// edge.
TEST (SplashTest, TheCardIsCentredOnTheDarkBackdrop)
{
    SplashFixture f;
    auto& splash = *f.splash;
    EXPECT_EQ (splash.getBounds(), juce::Rectangle<int> (0, 0, 975, 728));
    const auto image = splash.createComponentSnapshot (splash.getLocalBounds());
    EXPECT_EQ (image.getPixelAt (60, 160).getGreen(), 255);
    EXPECT_EQ (image.getPixelAt (914, 567).getGreen(), 255);
    for (const auto& outside : { juce::Point<int> (59, 160), juce::Point<int> (60, 159), juce::Point<int> (915, 567),
                                 juce::Point<int> (914, 568) })
    {
        const auto pixel = image.getPixelAt (outside.x, outside.y);
        EXPECT_LT (pixel.getBrightness(), 0.1f) << outside.toString();
        EXPECT_EQ (pixel.getAlpha(), 0xeb) << outside.toString();
    }
    // The component's own alpha is separate from the pixels: the snapshot ignores it, which is why
    // the backdrop above still reads 0xeb. JUCE stores it in 8 bits, hence the tolerance of half a
    // step.
    EXPECT_NEAR (splash.getAlpha(), 0.98f, 0.5f / 255.0f);
}

TEST (SplashTest, TheHotSpotHintsOpensAndAClickAnywhereCloses)
{
    SplashFixture f;
    EXPECT_EQ (f.hotSpot->getBounds(), juce::Rectangle<int> (897, 678, 56, 32));

    // Starts outside the hot spot so that the next move is a true enter. (920, 690) lies within
    // its bounds, which run from (897, 678) to just before (953, 710).
    movePointer (f.page, { 500, 500 });
    movePointer (f.page, { 920, 690 });
    EXPECT_TRUE (f.hotSpot->isHovered());
    // Each snapshot must be taken while its hover state lasts, because the highlight at the top
    // edge is drawn only when hovered.
    const auto lit = f.hotSpot->createComponentSnapshot (f.hotSpot->getLocalBounds());
    movePointer (f.page, { 500, 500 });
    EXPECT_FALSE (f.hotSpot->isHovered());
    const auto dark = f.hotSpot->createComponentSnapshot (f.hotSpot->getLocalBounds());
    EXPECT_GT (lit.getPixelAt (28, 0).getAlpha(), 0);
    EXPECT_EQ (dark.getPixelAt (28, 0).getAlpha(), 0);

    // Delivered before the click, so the two entries come from hovering alone.
    f.bus.deliver();
    ASSERT_EQ (f.bus.recorder.entries.size(), 2u);
    EXPECT_EQ (f.bus.recorder.entries[0].id, eventids::infoText);
    EXPECT_EQ (f.bus.recorder.entries[0].text, "Click for additional information.");
    EXPECT_EQ (f.bus.recorder.entries[1].id, eventids::clearInfoText);

    clickAt (f.page, { 920, 690 });
    EXPECT_TRUE (f.splash->isVisible());
    // (5, 5) is on the backdrop, far from the card, which shows that closing doesn't need a click
    // on the card itself.
    clickAt (*f.splash, { 5, 5 });
    EXPECT_FALSE (f.splash->isVisible());
    EXPECT_TRUE (f.page.isVisible());
}
} // namespace
