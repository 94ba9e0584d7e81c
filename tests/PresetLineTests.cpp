// The browser's rows and their stars on an editor window under Xvfb, driven by pointer and key
// input through the window: what each row shows for its record, what it tells the window as
// preset listener, and the one page re-read after changes.
#include "controls/ButtonControl.h"
#include "controls/Button.h"
#include "controls/Label.h"
#include "controls/Menu.h"
#include "controls/ModalTextEditor.h"
#include "controls/Palette.h"
#include "controls/TextDialog.h"
#include "core/EventIds.h"
#include "editor/PresetLine.h"
#include "editor/Rating.h"
#include "presets/Preset.h"
#include "support/BrowserTestEditor.h"
#include "support/DesktopInput.h"
#include "support/GuiTestSupport.h"
#include "support/WindowManagerDisplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace vn;
using namespace vn::test;

namespace
{
// Built during static initialisation, because the environment has to be registered before the
// tests are run. GoogleTest takes ownership of it, so nothing here deletes it; the variable exists
// to give the registration a place to run.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

using Calls = std::vector<std::string>;

// The author and the private flag decide which kind of row a record gets: an empty author or
// isPrivate gives the controls of a local preset, a named author without the flag those of a
// shared one.
Preset makePreset (const char* hash, const char* name, const char* author, bool isPrivate = false)
{
    // The 2 is the tag that the label falls back to while the record has no user tag, which the
    // tag menu test relies on.
    return Preset (hash, "", name, author, "2024-05-01", 2, 0, 0.0f, 0, false, 12, isPrivate);
}

// A page of two rows on the window, the first showing a shared preset. The display's real
// pointer rests outside the window, so the synthetic input alone decides the hover.
struct RowFixture : testing::Test
{
    // Puts up the window, page and rows, fills row 0 and then drops the calls recorded so far, so
    // a test's first takeCalls() returns what the test itself caused.
    RowFixture()
    {
        EXPECT_FALSE (f.editor->getScreenBounds().contains (parkedPointer)) << "the screen is too small";
        page = new juce::Component();
        page->setBounds (0, 0, 975, 728);
        // Lets the page take the keyboard focus, which the rename test uses to pull it out of the
        // name field.
        page->setWantsKeyboardFocus (true);
        f.editor->addPage (page);
        for (int i = 0; i < 2; ++i)
        {
            // The rows are 24 high and adjoin: row 0 starts at y 100 and row 1 at 124.
            // addChildComponent leaves them invisible, so a row appears when it is given a preset
            // and not before.
            rows[i] = new PresetLine (f.editor.get(), page, 100 + 24 * i, {});
            page->addChildComponent (rows[i]);
        }
        shared = makePreset ("aa11", "Warm Pad", "Mara");
        local = makePreset ("bb22", "My Lead", "");
        show (0, &shared);
        pointerAway();  // the pointer may rest where an earlier window had its rows
        f.editor->takeCalls();
    }

    // A plain page does not own its children.
    ~RowFixture() override
    {
        // This body runs before the members are destroyed, so the rows go while the editor and the
        // presets they point to still exist. Left to the members alone, shared and local would die
        // first, being declared last.
        for (auto*& row : rows)
            delete std::exchange (row, nullptr);
    }

    // A row works on the caller's record itself: tags, ratings, names and the private flag set
    // through the row are read back from it. The record must therefore outlive its time in the
    // row. Null empties and hides the row. A parent name brings the parent author "Ola" with it;
    // without a name both stay empty.
    void show (int row, Preset* p, const juce::String& parentName = {}, int children = 0)
    {
        rows[row]->setPreset (p, parentName, parentName.isEmpty() ? juce::String() : juce::String ("Ola"), children);
        pump (20);
    }

    // Leaves every row: the pointer goes to an empty part of the page.
    void pointerAway()
    {
        // The rows cover x 14 to 635 and y 100 to 147 of the page, so this point lies clear of
        // both.
        movePointer (*page, { 700, 600 });
        pump (20);
    }

    // Parked before the window is put up.
    juce::Point<int> parkedPointer = parkRealPointer();
    // Must stay declared after parkedPointer, since members are initialised in order of
    // declaration and the pointer has to be out of the way before the window appears.
    BrowserEditorFixture f;
    juce::Component* page = nullptr;
    PresetLine* rows[2] {};
    Preset shared, local;
};

// Row 1 has never been given a preset here. The bounds of its controls are relative to the row,
// and other tests depend on them: the stars, for example, are 86 wide and start at x 426.
TEST_F (RowFixture, AConstructedRowIsEmptyAndPlacedInItsSlot)
{
    EXPECT_FALSE (rows[1]->isVisible());
    EXPECT_EQ (rows[1]->getBounds(), juce::Rectangle<int> (14, 124, 622, 24));
    EXPECT_EQ (rows[1]->getRating().getBounds(), juce::Rectangle<int> (426, 5, 86, 14));
    EXPECT_EQ (rows[1]->getTagMenu().getBounds(), juce::Rectangle<int> (320, 3, 95, 17));
    EXPECT_EQ (rows[1]->getFamilyTreeButton().getBounds(), juce::Rectangle<int> (7, 4, 14, 17));
    EXPECT_EQ (rows[1]->getPrivateSwitch().getBounds(), juce::Rectangle<int> (573, 5, 13, 16));
    EXPECT_EQ (rows[1]->getDeleteButton().getBounds(), juce::Rectangle<int> (593, 5, 11, 16));
    // One item for each tag from 0 to 10. An item's id is its tag plus one, so the last item, at
    // index 10, has id 11.
    EXPECT_EQ (rows[1]->getTagMenu().getNumItems(), 11);
    EXPECT_EQ (rows[1]->getTagMenu().getItemText (10), "Drumloop");
}

TEST_F (RowFixture, LocalAndSharedPresetsShowTheirOwnControls)
{
    Preset privateOne = makePreset ("cc33", "Keys", "Mara", true);
    // The third preset has an author and is still treated as local, because it is private.
    const struct { Preset* preset; bool local; } cases[] = { { &shared, false }, { &local, true }, { &privateOne, true } };
    for (const auto& c : cases)
    {
        show (1, c.preset);
        SCOPED_TRACE (c.preset->name);
        EXPECT_TRUE (rows[1]->isVisible());
        EXPECT_EQ (rows[1]->getNameEditor().isVisible(), c.local);
        EXPECT_EQ (rows[1]->getPrivateSwitch().isVisible(), c.local);
        EXPECT_EQ (rows[1]->getDeleteButton().isVisible(), c.local);
        if (c.local)
            EXPECT_EQ (rows[1]->getPrivateSwitch().getToggleState(), c.preset->isPrivate);
        // Checked for the shared preset too: the field holds the name even while it is hidden.
        EXPECT_EQ (rows[1]->getNameEditor().getText(), c.preset->name);
    }
    show (1, nullptr);
    EXPECT_FALSE (rows[1]->isVisible());
    // Filling and emptying a row reports nothing to the window; calls come from pointer and key
    // input or from changed controls.
    EXPECT_TRUE (f.editor->takeCalls().empty());
}

TEST_F (RowFixture, FamilyTreeButtonAndItsHelpText)
{
    // The button needs a parent or at least one child to appear. The "Based on" line is left out
    // without a parent, and the count is singular for 1 alone, so 0 gives "0 presets".
    const struct { const char* parent; int children; bool shown; const char* help; } cases[] = {
        { "", 0, false, "" },
        { "", 1, true, "Basis for: 1 preset\n\nClick the button to show the family tree." },
        { "", 3, true, "Basis for: 3 presets\n\nClick the button to show the family tree." },
        { "Old Pad", 0, true, "Based on: Old Pad by Ola\nBasis for: 0 presets\n\nClick the button to show the family tree." },
    };
    for (const auto& c : cases)
    {
        show (0, &shared, c.parent, c.children);
        SCOPED_TRACE (c.help);
        auto& button = rows[0]->getFamilyTreeButton();
        EXPECT_EQ (button.isVisible(), c.shown);
        if (c.shown)
        {
            EXPECT_EQ (button.getHelpText(), juce::String (c.help));
            EXPECT_TRUE (button.getToggleState());
        }
    }
}

// The button's toggle state picks the request: on asks for the tree of the row's own preset, off
// asks with an empty hash, which leaves the tree. Setting the hash by hand stands for the refresh
// that would follow the first click.
TEST_F (RowFixture, FamilyTreeButtonEntersAndLeavesTheTree)
{
    show (0, &shared, {}, 2);
    movePointer (*rows[0], { 200, 12 });
    clickCentre (rows[0]->getFamilyTreeButton());
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "showPresetDetails(aa11)", "showFamilyTree(aa11)" }));

    // The refresh lists the tree: only the root's button is off.
    rows[0]->setFamilyTreeHash ("aa11");
    rows[1]->setFamilyTreeHash ("aa11");  // an empty row takes the hash without a record
    EXPECT_FALSE (rows[0]->getFamilyTreeButton().getToggleState());
    clickCentre (rows[0]->getFamilyTreeButton());
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "showFamilyTree()" }));
}

TEST_F (RowFixture, TagMenuStoresTheUserTagAndTheLabelFallsBack)
{
    // Set before show(), because the menu and label take the tag over when the row is given its
    // record.
    shared.userTag = 3;
    show (0, &shared);
    EXPECT_EQ (rows[0]->getTagLabel().getText(), tagDisplayName (3));
    EXPECT_EQ (rows[0]->getTagLabel().findColour (juce::Label::textColourId), textColour);
    EXPECT_EQ (rows[0]->getTagMenu().getSelectedId(), 4);

    // The synchronous notification runs the row's handler before the call returns, so the record
    // can be checked at once. Id 1 is tag 0, meaning no user tag: the label then shows tag 2 from
    // makePreset in the dimmed colour.
    rows[0]->getTagMenu().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (shared.userTag, 0);
    EXPECT_EQ (rows[0]->getTagLabel().getText(), tagDisplayName (2));
    EXPECT_EQ (rows[0]->getTagLabel().findColour (juce::Label::textColourId), disabledTextColour);
    rows[0]->getTagMenu().setSelectedId (11, juce::sendNotificationSync);
    EXPECT_EQ (shared.userTag, 10);
    // No refresh is among the calls, since the pointer never entered the row and so never left it.
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "setPresetTag(aa11,0)", "setPresetTag(aa11,10)" }));
}

TEST_F (RowFixture, HoverShowsDetailsAndTheMenuAndSeveralChangesGiveOneReRead)
{
    movePointer (*rows[0], { 100, 12 });
    pump (20);
    EXPECT_TRUE (rows[0]->isHovered());
    EXPECT_TRUE (rows[0]->getTagMenu().isVisible());
    EXPECT_FALSE (rows[0]->getTagLabel().isVisible());

    // Onto the stars and the menu and back: still the same hover. A double click on the stars
    // acts as on the row.
    movePointer (rows[0]->getRating(), { 40, 7 });
    movePointer (rows[0]->getTagMenu(), { 20, 8 });
    movePointer (*rows[0], { 250, 12 });
    pump (20);
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "showPresetDetails(aa11)" }));
    // x 20 falls on the second star. The first click sets 2, the second hits the lit rating and
    // clears it, and as a double click it also loads the preset.
    for (int i = 0; i < 2; ++i)
        clickAt (rows[0]->getRating(), { 20, 7 });
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "setPresetRating(aa11,2)", "setPresetRating(aa11,0)", "loadPreset(aa11,Warm Pad)" }));
    // Waits out the double click time, so that the next click on the stars counts as a single one.
    pump (450);

    clickAt (rows[0]->getRating(), { 50, 7 });
    rows[0]->getTagMenu().setSelectedId (5, juce::sendNotificationSync);
    pointerAway();
    // Leaving the row turns all changes made during the hover into one refresh, sent before the
    // details are cleared. Menu id 5 is stored as tag 4.
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "setPresetRating(aa11,4)", "setPresetTag(aa11,4)",
                                               "refreshPresetList(false)", "showPresetDetails(null)" }));
    EXPECT_FALSE (rows[0]->isHovered());
    EXPECT_TRUE (rows[0]->getTagLabel().isVisible());
    EXPECT_FALSE (rows[0]->getTagMenu().isVisible());

    // Unchanged since: a second visit re-reads nothing.
    movePointer (*rows[0], { 100, 12 });
    pointerAway();
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "showPresetDetails(aa11)", "showPresetDetails(null)" }));
}

TEST_F (RowFixture, DoubleClickLoadsAndTheLoadedEventHighlights)
{
    // Two presses and releases at one spot, each press with the left button down and each release
    // with no button. Loading is not a change to the record, so leaving the row brings no refresh.
    movePointer (*rows[0], { 200, 12 });
    sendMouse (*rows[0], { 200, 12 }, juce::ModifierKeys::leftButtonModifier);
    sendMouse (*rows[0], { 200, 12 }, {});
    sendMouse (*rows[0], { 200, 12 }, juce::ModifierKeys::leftButtonModifier);
    sendMouse (*rows[0], { 200, 12 }, {});
    pointerAway();
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "showPresetDetails(aa11)", "loadPreset(aa11,Warm Pad)", "showPresetDetails(null)" }));

    // Taken after the pointer has left, so the two pictures differ by the selection and not by the
    // hover.
    const auto before = snapshot (*rows[0]);
    f.editor->postStringEvent (eventids::presetLoaded, "aa11");
    // The event is queued until delivered here. Both rows take the hash, the empty one too.
    f.editor->deliverEvents();
    EXPECT_EQ (rows[0]->getSelectedHash(), "aa11");
    EXPECT_EQ (rows[1]->getSelectedHash(), "aa11");
    // The selected row's background carries the accent.
    const auto after = snapshot (*rows[0]);
    EXPECT_NE (after.getPixelAt (300, 20), before.getPixelAt (300, 20));
    EXPECT_GT (after.getPixelAt (300, 20).getRed(), after.getPixelAt (300, 20).getBlue());
}

TEST_F (RowFixture, RightClicksDoNothingOutsideModeratorMode)
{
    movePointer (*rows[0], { 200, 12 });
    sendMouse (*rows[0], { 200, 12 }, juce::ModifierKeys::rightButtonModifier);
    sendMouse (*rows[0], { 200, 12 }, {});
    // A left press with ctrl held follows the right click at the same spot; the pair must neither
    // open a menu nor count as a double click that loads.
    sendMouse (*rows[0], { 200, 12 }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    sendMouse (*rows[0], { 200, 12 }, {});
    pump (50);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "showPresetDetails(aa11)" }));
}

// The moderator's menu acts on the preset it names, although the page is read again while the
// menu (or its name dialog) is open and the row shows another preset by then.
TEST_F (RowFixture, ModeratorItemsActOnThePresetTheMenuNamed)
{
    const struct
    {
        const char* name;
        int item;               // its row in the menu, under the header
        const char* expected;   // the listener's call
    } cases[] = {
        { "Add Verification", 1, "setPresetVerified(aa11,1)" },
        { "Delete Preset", 2, "deletePreset(aa11)" },
        { "Set Preset Name", 3, "renamePreset(aa11,Renamed)" },
        { "Set Author", 4, "changePresetAuthor(aa11,Renamed)" },
    };
    rows[0]->setModeratorMode (true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        show (0, &shared);
        movePointer (*rows[0], { 200, 12 });
        sendMouse (*rows[0], { 200, 12 }, juce::ModifierKeys::rightButtonModifier);
        sendMouse (*rows[0], { 200, 12 }, {});
        pump (100);
        // The menu's window: its rows top to bottom, the header first.
        juce::Component* menu = nullptr;
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* w = juce::Desktop::getInstance().getComponent (i); w != f.editor.get() && w->isShowing())
                menu = w;
        ASSERT_NE (menu, nullptr);
        std::vector<juce::Component*> items;
        for (auto* child : menu->getChildren())
            if (child->isVisible() && child->getHeight() > 0)
                items.push_back (child);
        std::sort (items.begin(), items.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });
        ASSERT_EQ (items.size(), 5u);

        show (0, &local);  // the page read again while the menu is open
        page->grabKeyboardFocus();  // a menu closes once no window of the program has the focus
        auto& dialog = f.editor->getTextDialog();
        bool answered = false;
        Repeating answer ([&] {
            if (answered || ! dialog.isCurrentlyModal())
                return;
            answered = true;
            dialog.getTextField().setText ({}, false);
            typeText ("Renamed");
            show (0, &local);  // and again while the name dialog is open
            clickCentre (dialog.getOkButton());
        });
        pump (400);  // a menu takes no click in its first moments

        // A menu follows the display's own pointer: the click is a real one.
        const auto item = items[(size_t) c.item]->getScreenBounds().getCentre();
        realClickAt (item.x, item.y);
        pump (300);
        parkRealPointer();
        const auto calls = f.editor->takeCalls();
        juce::StringArray all;
        for (const auto& call : calls)
            all.add (call);
        EXPECT_TRUE (all.contains (c.expected)) << all.joinIntoString (" ");
        for (const auto& call : calls)
            EXPECT_EQ (call.find ("bb22"), std::string::npos) << call;
        pointerAway();
        f.editor->takeCalls();
    }
}

// The switch changes the record at once and reports the new state, while the delete button just
// sends its request. The pointer stays in the row, so no refresh is recorded yet.
TEST_F (RowFixture, PrivateSwitchAndDeleteButtonOfALocalPreset)
{
    show (1, &local);
    movePointer (*rows[1], { 300, 12 });
    clickCentre (rows[1]->getPrivateSwitch());
    EXPECT_TRUE (local.isPrivate);
    clickCentre (rows[1]->getPrivateSwitch());
    EXPECT_FALSE (local.isPrivate);
    clickCentre (rows[1]->getDeleteButton());
    EXPECT_EQ (f.editor->takeCalls(), (Calls { "showPresetDetails(bb22)", "setPresetPublic(bb22,private)",
                                               "setPresetPublic(bb22,shared)", "deletePreset(bb22)" }));
}

TEST_F (RowFixture, NameFieldRenamesOnlyWithANewTrimmedName)
{
    show (1, &local);
    movePointer (*rows[1], { 300, 12 });
    auto& field = rows[1]->getNameEditor();
    std::string calls0;
    // The cases build on one another, as all of them edit the same record: the second and third
    // start from "Bright Lead", left by the first.
    const struct { const char* typed; const char* expectedName; bool sent; } cases[] = {
        { "  Bright Lead ", "Bright Lead", true },
        { "", "Bright Lead", false },             // emptied: the old name comes back
        { "Bright Lead", "Bright Lead", false },  // the same name
        { "Bad;Chars!", "BadChars", true },        // characters outside the set are not taken
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        clickAt (field, { 5, 5 });
        pump (30);
        // Without the focus the keys typed next would not reach the field, and the cases that
        // expect no rename would pass for the wrong reason.
        ASSERT_TRUE (field.hasKeyboardFocus (false));
        field.selectAll();
        pressKey (juce::KeyPress (juce::KeyPress::deleteKey));
        typeText (c.typed);
        // Losing the focus is what commits the name; no return key is pressed.
        page->grabKeyboardFocus();
        pump (30);
        EXPECT_EQ (local.name, juce::String (c.expectedName));
        const auto calls = f.editor->takeCalls();
        if (calls0.empty() && ! calls.empty())
            calls0 = calls.front();
        // The call is searched for, not compared as a whole list, because hover calls can be mixed
        // in.
        const bool renamed = std::find (calls.begin(), calls.end(),
                                        "renameLocalPreset(bb22," + std::string (c.expectedName) + ")") != calls.end();
        EXPECT_EQ (renamed, c.sent);
    }
    // The changes are re-read once, when the pointer next leaves the row.
    movePointer (*rows[1], { 300, 12 });
    // The second visit below must add no refresh, which is why the count stays at 1.
    pointerAway();
    movePointer (*rows[1], { 300, 12 });
    pointerAway();
    const auto calls = f.editor->takeCalls();
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "refreshPresetList(false)"), 1);
    EXPECT_EQ (calls0, "showPresetDetails(bb22)");
}

//==============================================================================
// The stars: x to stars, a click on the lit rating clears it, a drag never gives 0.
TEST_F (RowFixture, StarClicksAndDrags)
{
    auto& stars = rows[0]->getRating();
    // Six stars share 86 pixels, about 14.3 each. So x 14 is still star 1 and 15 is star 2; 43 is
    // exactly three stars in and starts the fourth, and 72 is the first pixel of the sixth.
    const struct { int x; int expected; } positions[] = { { 0, 1 }, { 14, 1 }, { 15, 2 }, { 43, 4 }, { 71, 5 }, { 72, 6 }, { 85, 6 } };
    for (const auto& p : positions)
        EXPECT_EQ (juce::jmin (6, stars.starsAt (p.x)), p.expected) << p.x;

    // The order matters, as each click acts on the rating left by the one before: 43 sets 4, 43
    // again clears it, 85 sets 6, then 0 sets 1 and clears it.
    const struct { int x; int expectedRating; } clicks[] = { { 43, 4 }, { 43, 0 }, { 85, 6 }, { 0, 1 }, { 0, 0 } };
    for (const auto& c : clicks)
    {
        clickAt (stars, { c.x, 7 });
        pump (450);  // two quick clicks at one place would be a double click, which loads
        EXPECT_EQ (shared.userRating, c.expectedRating) << c.x;
        EXPECT_EQ (stars.getUserRating(), c.expectedRating);
    }
    movePointer (stars, { 30, 7 });
    sendMouse (stars, { 30, 7 }, juce::ModifierKeys::leftButtonModifier);   // 3
    sendMouse (stars, { -40, 7 }, juce::ModifierKeys::leftButtonModifier);  // left of it: 1
    sendMouse (stars, { 300, 7 }, juce::ModifierKeys::leftButtonModifier);  // right of it: 6
    sendMouse (stars, { 301, 7 }, juce::ModifierKeys::leftButtonModifier);  // unchanged: nothing
    // x 300 in the stars is x 726 in the row, past its width of 622. While the button is held the
    // drag still belongs to the stars, so the row counts as left once the button is up.
    sendMouse (stars, { 300, 7 }, {});
    movePointer (*rows[0], { 200, 12 });
    EXPECT_EQ (shared.userRating, 6);
    const auto calls = f.editor->takeCalls();
    // Eight rating changes, five from clicks and three from the drag, end in a single refresh.
    const Calls expected { "showPresetDetails(aa11)", "setPresetRating(aa11,4)", "setPresetRating(aa11,0)",
                           "setPresetRating(aa11,6)", "setPresetRating(aa11,1)", "setPresetRating(aa11,0)",
                           "setPresetRating(aa11,3)", "setPresetRating(aa11,1)", "setPresetRating(aa11,6)",
                           // released outside the row: it is left, then entered again
                           "refreshPresetList(false)", "showPresetDetails(null)", "showPresetDetails(aa11)" };
    EXPECT_EQ (calls, expected);
}

// The columns of the image that differ from the background.
int lastPaintedColumn (const juce::Image& image, juce::Colour background)
{
    // An image of nothing but background gives -1, which fails the lower bound of the paint test.
    // The columns are visited from left to right, so the last hit is the rightmost.
    int last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y) != background)
                last = x;
    return last;
}

TEST (RatingPaint, ShowsTheUsersStarsTheCommunitysShareOrTooFewRatings)
{
    BrowserEditorFixture f;
    const juce::Colour background (0xff161616);
    Rating rating (f.editor.get(), nullptr, {});
    RatingCommunity community (f.editor.get(), {});
    community.setBounds (0, 0, 200, 14);
    // The last column is the painted width less one: 50 pixels end at column 49. The user's rating
    // wins over the community's, so 4 with 3.5 gives 57 pixels and not 50.
    const struct { int user; float communityStars; int maxColumn; } cases[] = {
        { 0, 3.5f, 49 },   // int (86 * 3.5 / 6) = 50 pixels of grey stars
        { 4, 3.5f, 56 },   // (86 * 4) / 6 = 57 pixels of orange stars
        { 6, 0.0f, 85 },
        { 0, 6.0f, 85 },
    };
    for (const auto& c : cases)
    {
        rating.setRatings (c.user, c.communityStars);
        const auto image = snapshot (rating, background);
        EXPECT_LE (lastPaintedColumn (image, background), c.maxColumn) << c.user << " " << c.communityStars;
        // Leaves 6 columns of slack, as the shape of a star need not reach the edge where the
        // painting is cut.
        EXPECT_GE (lastPaintedColumn (image, background), c.maxColumn - 6) << c.user << " " << c.communityStars;
    }
    // Four orange stars differ from the community's grey ones at the same place.
    rating.setRatings (4, 0.0f);
    const auto orange = snapshot (rating, background);
    rating.setRatings (0, 4.0f);
    const auto grey = snapshot (rating, background);
    EXPECT_GT (countDifferentPixels (orange, grey, 30), 20);
    // The point (7, 7) is the middle of the first star, where a strong lead of red over blue shows
    // orange and not grey.
    EXPECT_GT (orange.getPixelAt (7, 7).getRed(), orange.getPixelAt (7, 7).getBlue() + 60);

    // No rating: the text, in the dim colour, from x 1.
    rating.setRatings (0, 0.0f);
    const auto text = snapshot (rating, background);
    // Four stars end at 57 pixels, so paint beyond column 60 cannot be the stars drawn before.
    EXPECT_GT (lastPaintedColumn (text, background), 60);
    EXPECT_EQ (countDifferentPixels (text, grey, 0) > 0, true);
    community.setRating (0.0f);
    // Without ratings both components must paint the same text to the pixel. The community one is
    // 200 wide here, so it is clipped to the 86 by 14 of the row's stars before comparing.
    EXPECT_EQ (countDifferentPixels (snapshot (community, background).getClippedImage ({ 0, 0, 86, 14 }), text, 0), 0);
    community.setRating (3.5f);
    EXPECT_EQ (lastPaintedColumn (snapshot (community, background), background) <= 49, true);
}
} // namespace
