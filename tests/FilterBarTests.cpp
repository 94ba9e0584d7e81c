// The filter bar, its search fields and the program-name display on an editor window under Xvfb:
// the events each change posts, the two rules that keep "My presets only" and an author search
// apart, and the modified mark.
#include "controls/Button.h"
#include "controls/Menu.h"
#include "controls/MenuControl.h"
#include "controls/ModalTextEditor.h"
#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "editor/PresetFilter.h"
#include "editor/PresetNameDisplay.h"
#include "editor/SearchControl.h"
#include "support/BrowserTestEditor.h"
#include "support/DesktopInput.h"

#include <gtest/gtest.h>

using namespace vn;
using namespace vn::test;

namespace
{
// GoogleTest owns the environment; the pointer is never read and exists to run the registration
// before the tests.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

// Events as "110 'text'" or "114 3", in delivery order.
class FilterEvents : public EventResponder
{
public:
    // The constructor registers two ids for string events and three for int events, and
    // handleEvent relies on there being no other types.
    explicit FilterEvents (EventDispatcher* dispatcher)
    {
        setDispatcher (dispatcher);
        registerForEvent (stringEventType, eventids::presetNameFilter);
        registerForEvent (stringEventType, eventids::authorFilter);
        for (int id : { eventids::tagFilter, eventids::ratingFilter, eventids::scopeFilter })
            registerForEvent (intEventType, id);
    }

    // Anything that is not a string event is cast to IntEvent, so registering another type in the
    // constructor would need a branch of its own here.
    void handleEvent (const Event& e) override
    {
        if (e.type == stringEventType)
            log.push_back (std::to_string (e.id) + " '" + static_cast<const StringEvent&> (e).text.toStdString() + "'");
        else
            log.push_back (std::to_string (e.id) + " " + std::to_string (static_cast<const IntEvent&> (e).value));
    }

    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

struct FilterBarTest : testing::Test
{
    FilterBarTest()
    {
        // The pointer is kept for access: after addPage the fixture does not delete the filter
        // itself.
        filter = new PresetFilter (f.editor.get());
        filter->setTopLeftPosition (700, 60);
        f.editor->addPage (filter);
        events = std::make_unique<FilterEvents> (f.editor->getEventDispatcher());
        pump (20);
    }

    // The recorder refers to the editor's dispatcher, so it has to go before the editor fixture f.
    // The member order, with f declared first, gives the same result.
    ~FilterBarTest() override { events.reset(); }

    // Lets the fields' change messages arrive, then delivers the editor's events, a few ticks' worth.
    Log settle()
    {
        // One round is not enough, because handling an event can change a field whose own message
        // then has to arrive and be delivered. Choosing scope 2, for example, empties the author
        // field, which posts in turn.
        for (int i = 0; i < 4; ++i)
        {
            pump (20);
            f.editor->deliverEvents();
        }
        // The log is handed out and left empty, so each call returns just the events since the
        // previous one.
        return std::exchange (events->log, {});
    }

    void typeInto (SearchControl& search, const juce::String& text)
    {
        clickAt (search.getTextEditor(), { 5, 5 });
        pump (30);
        ASSERT_TRUE (search.getTextEditor().hasKeyboardFocus (false));
        // The click may put the caret inside existing text. Moving it to the end makes typing
        // append, so "a" after "M" gives "Ma".
        pressKey (juce::KeyPress (juce::KeyPress::endKey));
        for (auto c : text)
        {
            // Handling messages after each key keeps the keystrokes apart, so each one can post
            // its own event.
            pressKey (juce::KeyPress ((int) c, {}, c));
            pump (10);
        }
        // The focus leaves the field, so the next call has to gain it again by its click.
        filter->grabKeyboardFocus();
        pump (20);
    }

    // With a synchronous notification the menu's listeners run before this returns, as they would
    // for a user's choice. Setting the id without one would not test the rules that follow from
    // it.
    void chooseScope (int id) { filter->getScopeMenu().getMenu().setSelectedId (id, juce::sendNotificationSync); }

    BrowserEditorFixture f;
    PresetFilter* filter = nullptr;
    std::unique_ptr<FilterEvents> events;
};

TEST_F (FilterBarTest, LayoutMenusAndHelpTexts)
{
    EXPECT_EQ (filter->getBounds().getWidth(), 194);
    EXPECT_EQ (filter->getBounds().getHeight(), 160);
    EXPECT_EQ (filter->getPresetSearch().getBounds(), juce::Rectangle<int> (5, 0, 192, 22));
    EXPECT_EQ (filter->getAuthorSearch().getBounds(), juce::Rectangle<int> (5, 24, 192, 22));
    EXPECT_EQ (filter->getPresetSearch().getTextEditor().getBounds(), juce::Rectangle<int> (0, 0, 176, 16));
    EXPECT_EQ (filter->getPresetSearch().getClearButton().getBounds(), juce::Rectangle<int> (177, 3, 11, 11));
    EXPECT_EQ (filter->getPresetSearch().getTextEditor().getTextToShowWhenEmpty(), "Search for Preset");
    EXPECT_EQ (filter->getAuthorSearch().getTextEditor().getTextToShowWhenEmpty(), "Search for Author");

    // Each row gives a menu, its top edge, its number of items and one item's id with the expected
    // text. Menus appear in several rows so that both early and late items are checked.
    const struct { MenuControl* menu; int y; int items; int id; const char* text; } cases[] = {
        { &filter->getTagMenu(), 48, 12, 2, "Untagged" },  { &filter->getTagMenu(), 48, 12, 3, "Bass" },
        { &filter->getTagMenu(), 48, 12, 12, "Drumloop" }, { &filter->getRatingMenu(), 72, 8, 2, "Unrated" },
        { &filter->getRatingMenu(), 72, 8, 3, "1 or more" }, { &filter->getRatingMenu(), 72, 8, 8, "6" },
        { &filter->getScopeMenu(), 96, 3, 1, "Approved only" }, { &filter->getScopeMenu(), 96, 3, 3, "All" },
    };
    for (const auto& c : cases)
    {
        auto& menu = c.menu->getMenu();
        EXPECT_EQ (c.menu->getBounds(), juce::Rectangle<int> (0, c.y, 113, 17)) << c.text;
        EXPECT_EQ (menu.getNumItems(), c.items) << c.text;
        // Item texts are looked up by position, not by id, so the id is converted first.
        EXPECT_EQ (menu.getItemText (menu.indexOfItemId (c.id)), juce::String (c.text));
        // Every menu starts on id 1, which for the scope menu is "Approved only".
        EXPECT_EQ (menu.getSelectedId(), 1);
    }
    EXPECT_TRUE (filter->getTagMenu().getHelpText().isEmpty());
    EXPECT_TRUE (filter->getScopeMenu().getHelpText().startsWith ("- Choose \"Approved only\" to show only presets that are verified by Vantorel."));
    EXPECT_TRUE (filter->getScopeMenu().getHelpText().endsWith ("- Choose \"All\" to browse unverified presets for hidden pearls."));
}

TEST_F (FilterBarTest, EveryKeystrokePostsTheWholeTextAndClearPostsTheEmptyText)
{
    typeInto (filter->getPresetSearch(), "Pad");
    EXPECT_EQ (settle(), (Log { "110 'P'", "110 'Pa'", "110 'Pad'" }));
    clickCentre (filter->getPresetSearch().getClearButton());
    EXPECT_EQ (settle(), (Log { "110 ''" }));
    EXPECT_EQ (filter->getPresetSearch().getText(), "");

    // Setting the text from code posts too, but once for the whole text instead of once per
    // character.
    filter->getPresetSearch().setText ("Bass");
    EXPECT_EQ (settle(), (Log { "110 'Bass'" }));
}

TEST_F (FilterBarTest, FieldsTakeFiftyCharactersOfTheNameSet)
{
    // The semicolon and the exclamation mark are dropped, while brackets, hyphen and space stay.
    // The last row types 58 characters, of which the first 50 are kept.
    const struct { const char* typed; const char* kept; } cases[] = {
        { "Bad;Name!", "BadName" },
        { "a(b)-c 9", "a(b)-c 9" },
        { "0123456789012345678901234567890123456789012345678901234567", "01234567890123456789012345678901234567890123456789" },
    };
    for (const auto& c : cases)
    {
        filter->getAuthorSearch().setText ({});
        typeInto (filter->getAuthorSearch(), c.typed);
        EXPECT_EQ (filter->getAuthorSearch().getText(), juce::String (c.kept));
        // The result is ignored: the call drains this case's events so that they do not run into
        // the next case.
        settle();
    }
}

TEST_F (FilterBarTest, AnAuthorSearchLeavesMyPresetsOnlyForAll)
{
    chooseScope (2);
    EXPECT_EQ (settle(), (Log { "114 2" }));
    typeInto (filter->getAuthorSearch(), "M");
    // The author text is posted first, then the switch from scope 2 to 3 that it causes.
    EXPECT_EQ (settle(), (Log { "111 'M'", "114 3" }));
    EXPECT_EQ (filter->getScopeMenu().getMenu().getSelectedId(), 3);

    // With another scope an author text changes nothing else.
    chooseScope (1);
    typeInto (filter->getAuthorSearch(), "a");
    EXPECT_EQ (settle(), (Log { "114 1", "111 'Ma'" }));
}

TEST_F (FilterBarTest, ChoosingMyPresetsOnlyEmptiesTheAuthorField)
{
    filter->getAuthorSearch().setText ("Mara");
    EXPECT_EQ (settle(), (Log { "111 'Mara'" }));
    chooseScope (2);
    // Emptying the field is itself an author change, but an empty text must not trigger the
    // opposite rule. Otherwise the scope would jump from 2 to 3 at once and could never stay
    // chosen.
    EXPECT_EQ (settle(), (Log { "114 2", "111 ''" }));
    EXPECT_EQ (filter->getAuthorSearch().getText(), "");
    EXPECT_EQ (filter->getScopeMenu().getMenu().getSelectedId(), 2);
}

TEST_F (FilterBarTest, SetFiltersRestoresTheManagersState)
{
    // "Mara" is passed in both cases, but with scope 2 it never reaches the field. The expected
    // lists hold no tag, rating or scope events, so restoring those menus must stay silent.
    const struct { int scope; const char* author; Log posted; } cases[] = {
        { 2, "", { "110 'Pad'" } },  // the author text is dropped; the field stays empty
        { 3, "Mara", { "111 'Mara'", "110 'Pad'" } },
    };
    for (const auto& c : cases)
    {
        // Both fields are emptied and the events drained, so that "Pad" is a real change in the
        // second case too and not a repeat of the first.
        filter->getAuthorSearch().setText ({});
        filter->getPresetSearch().setText ({});
        settle();
        filter->setFilters ("Mara", "Pad", 5, 4, c.scope);
        EXPECT_EQ (settle(), c.posted) << c.scope;
        EXPECT_EQ (filter->getAuthorSearch().getText(), juce::String (c.author));
        EXPECT_EQ (filter->getPresetSearch().getText(), "Pad");
        EXPECT_EQ (filter->getTagMenu().getMenu().getSelectedId(), 5);
        EXPECT_EQ (filter->getRatingMenu().getMenu().getSelectedId(), 4);
        EXPECT_EQ (filter->getScopeMenu().getMenu().getSelectedId(), c.scope);
    }
}

TEST (PresetNameDisplay, ShowsTheProgramNameAndOneModifiedMark)
{
    BrowserEditorFixture f;
    auto* display = new PresetNameDisplay (f.editor.get(), "The current preset.");
    f.editor->addPage (display);
    EXPECT_EQ (display->getBounds().getWidth(), 202);
    EXPECT_EQ (display->getBounds().getHeight(), 13);

    // The steps build on each other, as one display goes through them all. A second modification
    // must not add a second star, and a new name must remove the star before the next modification
    // sets it again.
    const struct { int type; const char* text; const char* shown; } steps[] = {
        { stringEventType, "Warm Pad", "Warm Pad" }, { actionEventType, "", "Warm Pad*" },
        { actionEventType, "", "Warm Pad*" },        { stringEventType, "Bass One", "Bass One" },
        { actionEventType, "", "Bass One*" },
    };
    for (const auto& s : steps)
    {
        if (s.type == stringEventType)
            f.editor->postStringEvent (eventids::programNameChanged, s.text);
        else
            f.editor->postActionEvent (eventids::documentModified);
        f.editor->deliverEvents();
        EXPECT_EQ (display->getText(), juce::String (s.shown));
    }
}
} // namespace
