// The preset manager: the browser's filter clause and its listings, pages, the family tree,
// selection, the sync relay, the user's changes with their queue rows and dialogs, and the
// workers' lifetime.
#include "PresetTestSupport.h"

#include "controls/AudioEditorBase.h"
#include "core/AudioProcessorBase.h"
#include "core/EventIds.h"
#include "core/Settings.h"
#include "presets/Hashes.h"
#include "presets/PresetListener.h"
#include "presets/PresetManager.h"
#include "presets/SyncThread.h"
#include "presets/WebAccess.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using vn::test::RawDb;
using Rows = std::vector<std::vector<std::string>>;

// The index is raised by one and written as 32 hex digits, so index 0 ends in 1 and index 30 ends
// in 1f. listed() takes the one off again. Padding to a fixed width makes the text order of the
// hashes the same as the order of the indices.
juce::String hashOf (int i)
{
    return juce::String::toHexString (i + 1).paddedLeft ('0', 32);
}

//==============================================================================
// Dialog answers are scripted: the processor's dialog forwarders reach this editor, which
// records each call and gives the next scripted answer (0 / the empty name when none is left).
struct DialogScript
{
    // Answers are taken from the front, one for each dialog, so a test must push them in the order
    // in which the manager will ask. The deletion test uses 1 for yes, 2 for no and 0 for a closed
    // box.
    std::deque<int> okCancelAnswers;
    std::deque<vn::UploadResult> uploadAnswers;
    // One text for each dialog shown: its kind, its title and, for some kinds, further arguments,
    // joined by bars. Tests compare whole entries or the count, and a count that stays the same
    // proves that no dialog came up.
    std::vector<std::string> calls;
};

// Holds the script by reference, so the script must outlive the editor. That also lets a test
// destroy the editor and open another one while recorded calls and unused answers carry on.
class ScriptedEditor : public vn::AudioEditorBase
{
public:
    ScriptedEditor (vn::AudioProcessorBase& owner, DialogScript& s) : vn::AudioEditorBase (owner), script (s) {}
    // Detaching happens here, while the overrides below still belong to a complete object, and not
    // in the base class destructor, by which time they would be gone.
    ~ScriptedEditor() override { detachFromProcessor(); }

protected:
    int runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons) override
    {
        script.calls.push_back ("okCancel|" + title.toStdString() + "|" + message.toStdString() + "|"
                                + (alternativeButtons ? "1" : "0"));
        // front() on an empty deque is undefined, so running out of answers is handled first. It
        // gives 0, the same value a test scripts for a closed box.
        if (script.okCancelAnswers.empty())
            return 0;
        const int answer = script.okCancelAnswers.front();
        script.okCancelAnswers.pop_front();
        return answer;
    }

    // No answer can be scripted for this dialog: it gives the empty text each time, and only its
    // title is recorded.
    juce::String runTextEntry (const juce::String& title, const juce::String&, const juce::String&,
                                 const juce::String&, int, const juce::String&) override
    {
        script.calls.push_back ("text|" + title.toStdString());
        return {};
    }

    // With no answer left, a default UploadResult goes back. Its empty name is what saveNewPreset
    // takes as a cancelled dialog.
    vn::UploadResult runUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                      const juce::String& defaultName) override
    {
        script.calls.push_back ("upload|" + title.toStdString() + "|" + prompt.toStdString() + "|" + note.toStdString()
                                + "|" + defaultName.toStdString());
        if (script.uploadAnswers.empty())
            return {};
        const auto answer = script.uploadAnswers.front();
        script.uploadAnswers.pop_front();
        return answer;
    }

private:
    DialogScript& script;
};

// The smallest processor: no parameters, renders nothing; its editor is the scripted one.
class DialogProcessor : public vn::AudioProcessorBase
{
public:
    explicit DialogProcessor (DialogScript& s) : script (s) {}

    void renderSubBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&, int, int) override {}
    juce::AudioProcessorEditor* createEditor() override { return attachNewEditor (new ScriptedEditor (*this, script)); }

private:
    DialogScript& script;
};

// Message boxes as the processor's bus carries them (string event 4).
class MessageBoxes : public vn::EventResponder
{
public:
    explicit MessageBoxes (vn::EventDispatcher* d)
    {
        // The dispatcher has to be set before registering, since registration needs to know where
        // to register.
        setDispatcher (d);
        registerForEvent (vn::stringEventType, vn::eventids::messageBoxText);
    }
    void handleEvent (const vn::Event& event) override
    {
        // The cast relies on the registration above: this responder signs up for a string event
        // and nothing else, so the event is a StringEvent.
        texts.add (static_cast<const vn::StringEvent&> (event).text);
    }
    juce::StringArray texts;
};

// Records every listener call in order; thread-safe.
class RecordingListener : public vn::PresetListener
{
public:
    void loadPreset (const juce::String& h, const juce::String&) override { add ("loadPreset " + h.toStdString()); }
    void setPresetTag (const juce::String&, int) override { add ("setPresetTag"); }
    void setPresetRating (const juce::String&, int) override { add ("setPresetRating"); }
    void setPresetPublic (const juce::String&, bool) override { add ("setPresetPublic"); }
    void renameLocalPreset (const juce::String&, const juce::String&) override { add ("renameLocalPreset"); }
    void showFamilyTree (const juce::String&) override { add ("showFamilyTree"); }
    void showPresetDetails (const vn::Preset*) override { add ("showPresetDetails"); }
    void setPresetVerified (const juce::String&, bool) override { add ("setPresetVerified"); }
    void renamePreset (const juce::String&, const juce::String&) override { add ("renamePreset"); }
    void changePresetAuthor (const juce::String&, const juce::String&) override { add ("changePresetAuthor"); }
    void deletePreset (const juce::String&) override { add ("deletePreset"); }
    void refreshPresetList (bool) override { add ("refreshPresetList"); }

    void syncStarted() override { add ("syncStarted"); }
    void syncFinished() override
    {
        // The call is recorded before the hook runs, and add() has released the mutex by then. A
        // hook may therefore block for a long time, or cause further listener calls, without
        // locking up the recorder.
        add ("syncFinished");
        if (onSyncFinished)
            onSyncFinished();
    }
    void setCancelButtonVisible (bool visible) override { add (std::string ("cancel ") + (visible ? "1" : "0")); }
    // Two fixed decimals make the expected texts exact: 0.5f is recorded as "progress 0.50".
    void setProgress (float p) override { add ("progress " + juce::String (p, 2).toStdString()); }
    void setStatusText (const juce::String& text) override
    {
        add ("status '" + text.toStdString() + "'");
        if (onStatusText)
        {
            // The hook runs once. It is moved out and cleared before the call, so a status text
            // sent from within the hook cannot start it again; the explicit nullptr is needed
            // because a moved-from std::function has no specified content.
            auto f = std::move (onStatusText);
            onStatusText = nullptr;
            f();
        }
    }

    std::vector<std::string> take()
    {
        // Hands over what was recorded since the last take() and starts afresh, so successive
        // checks in one test see separate stretches. clear() follows the move because a moved-from
        // vector is valid but not guaranteed to be empty.
        const std::lock_guard<std::mutex> g (mutex);
        auto r = std::move (calls);
        calls.clear();
        return r;
    }

    // Both hooks are read without the mutex, so set them before the thread that will trigger them
    // starts. This one runs on the thread that reports the end of the sync, and a test uses it to
    // keep that thread busy.
    std::function<void()> onSyncFinished;
    std::function<void()> onStatusText;

private:
    void add (const std::string& s)
    {
        const std::lock_guard<std::mutex> g (mutex);
        calls.push_back (s);
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// One catalogue row in short form, filled by position, so the order of the fields matters. The
// index supplies the hash and, through addRows, the date. A userRating of -1 marks a hidden
// preset, and the manager's listings leave out versions above 12.
struct Row
{
    int index;
    const char* name;
    const char* author;
    const char* userTag;
    const char* communityTag;
    int userRating;
    int communityRating;
    bool verified;
    int version;
    bool isPrivate;
    // The index of the parent row, or -1 for none. It need not belong to an inserted row: the
    // orphan in the family tree test names 30, which is not in the catalogue.
    int parent = -1;
};

void insert (RawDb& db, const Row& r, const juce::String& date)
{
    const auto hash = hashOf (r.index);
    const auto parent = r.parent >= 0 ? hashOf (r.parent) : juce::String();
    // The numbers are kept in named strings because toRawUTF8 returns a pointer into the string. A
    // temporary would be gone before the statement reads it.
    const auto ur = juce::String (r.userRating), cr = juce::String (r.communityRating), v = juce::String (r.version);
    // The statement names no columns, so the values must follow the table's own order. There the
    // community tag and rating come before the user's, the reverse of their order in Row.
    db.bound ("INSERT INTO presets_4 VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);",
              { hash.toRawUTF8(), parent.toRawUTF8(), r.name, r.author, date.toRawUTF8(), r.communityTag, r.userTag,
                cr.toRawUTF8(), ur.toRawUTF8(), r.verified ? "1" : "0", v.toRawUTF8(), r.isPrivate ? "1" : "0" });
}

juce::String dateOf (int day)
{
    // Months of 28 days keep every date valid: day 30 becomes month 1 + 1 and day 1 + 2, so
    // 2013-02-03. Zero padding makes text order equal date order. Days from 0 to 335 stay within
    // the year.
    return juce::String::formatted ("2013-%02d-%02d", 1 + day / 28, 1 + day % 28);
}

//==============================================================================
class ManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The store is wiped before as well as after, so a test does not depend on how an earlier
        // one ended.
        vn::test::wipeStore();
        vn::test::createCurrentDatabase();
        // The manager takes its user name from this setting when it is built, so it must be set
        // before open(). The filter tests count on starting without a name.
        vn::setSetting ("Username", "");
    }

    void TearDown() override
    {
        // The order matters: the manager and the editor use the processor, and the message box
        // responder is registered with the processor's dispatcher, so the processor goes last. The
        // store is wiped once nothing works on it any more.
        manager.reset();
        editor.reset();
        // A message box that a test did not expect fails it here. A test that does expect one must
        // check the texts and clear them before it ends.
        if (boxes != nullptr)
            EXPECT_TRUE (boxes->texts.isEmpty()) << boxes->texts.joinIntoString ("|");
        boxes.reset();
        processor.reset();
        vn::setSetting ("Username", "");
        vn::test::wipeStore();
    }

    // The manager over the fixture library, with an open editor that answers the dialogs.
    void open (bool withEditor = true)
    {
        // The message box responder is registered before the manager exists, so errors raised
        // during its construction would be caught too. Call this once for a fixture: a second call
        // would destroy the processor while the old responder still refers to its dispatcher.
        processor = std::make_unique<DialogProcessor> (script);
        boxes = std::make_unique<MessageBoxes> (processor->dispatcher);
        if (withEditor)
            editor.reset (processor->createEditor());
        manager = std::make_unique<vn::PresetManager> (processor.get());
    }

    void addRows (std::initializer_list<Row> rows)
    {
        // Each row gets the date of its own index, so a listing comes back in index order whatever
        // order the rows were given in.
        RawDb db (vn::test::databaseFile());
        for (const auto& r : rows)
            insert (db, r, dateOf (r.index));
    }

    // n approved presets, three per date, in date order.
    void addPlainPresets (int n)
    {
        RawDb db (vn::test::databaseFile());
        // One transaction covers all the rows, which spares the database a commit for each insert.
        db.exec ("BEGIN;");
        // Indices 24, 25 and 26 all get day 8, and 51, 52 and 53 all get day 17. With 26 presets
        // to a page, both page boundaries therefore fall inside a group of equal dates, where
        // sorting by date alone would not settle the order.
        for (int i = 0; i < n; ++i)
            insert (db, { i, "Preset", "alice", "untagged", "untagged", 0, 0, true, 12, false }, dateOf (i / 3));
        db.exec ("COMMIT;");
    }

    // The hashes listed on the current page, as fixture indices.
    std::vector<int> listed()
    {
        // The page array belongs to the manager and its length arrives through count. Converting
        // the hash to a number and taking one off undoes hashOf, so a hash ending in 1f gives 30.
        std::vector<int> result;
        int count = 0;
        const auto* page = manager->queryPresetPage (count);
        for (int i = 0; i < count; ++i)
            result.push_back (page[i].hash.getHexValue32() - 1);
        return result;
    }

    Rows queue()
    {
        // Opens its own connection, so it reads what is really in the database and not what the
        // manager remembers. Sorting by rowid gives the order of insertion, and pairs a command
        // does not use come back as empty texts.
        RawDb db (vn::test::databaseFile());
        return db.rows ("SELECT key1, value1, key2, value2, key3, value3, key4, value4, key5, value5 FROM queue_2 "
                        "ORDER BY rowid;");
    }

    std::string column (const juce::String& hash, const char* name)
    {
        // The column name is joined into the statement because a bound parameter can stand for a
        // value but not for a column.
        RawDb db (vn::test::databaseFile());
        return db.value (juce::String ("SELECT ") + name + " FROM presets_4 WHERE hash='" + hash + "';");
    }

    // Declared first so that it is destroyed last: JUCE's message system must be there for as long
    // as the editor, processor and manager are. The members below are destroyed in reverse order,
    // which matches the order in TearDown.
    juce::ScopedJuceInitialiser_GUI gui;
    DialogScript script;
    std::unique_ptr<DialogProcessor> processor;
    std::unique_ptr<MessageBoxes> boxes;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<vn::PresetManager> manager;
};

//==============================================================================
// Sets every filter of the browser, and the user name, from one row of a case table.
template <typename Case>
void applyFilters (vn::PresetManager& m, const Case& c)
{
    // Every filter is set for each row, including those the row leaves at their neutral value, so
    // nothing carries over from the row before. It is a template because two tables with different
    // expected results share these fields.
    m.setAuthorMode (c.authorMode);
    m.setNameFilter (c.nameFilter);
    m.setAuthorFilter (c.authorFilter);
    m.setTagFilter (c.tagFilter);
    m.setRatingFilter (c.ratingFilter);
    m.setUserName (c.userName);
}

struct ClauseCase
{
    const char* what;
    // 1 lists approved presets, 2 the user's own and 3 all. Another value, such as 7 in the table,
    // acts like 3.
    int authorMode;
    const char* nameFilter;
    const char* authorFilter;
    // 1 adds no condition and 2 asks for untagged presets. From 3 to 12 the filter names a tag, 3
    // being bass and 12 drumloop; 13 is beyond the list and gives an empty tag name.
    int tagFilter;
    // 1 adds no condition and 2 asks for unrated presets. From 3 on, the least number of stars is
    // the id minus 2, so 5 means three stars. Community ratings are stored times 100, which makes
    // the same limit 300 there.
    int ratingFilter;
    const char* userName;
    const char* conditions;  // before the two that are always there
};

// The library is empty, so this checks the text of the clause and that the database accepts it;
// the next test checks which rows it picks. Quotes in searched text are doubled, turning it's into
// it''s, so the text stays inside its SQL literal.
TEST_F (ManagerTest, WhereClauseForEachFilterState)
{
    open (false);
    const ClauseCase cases[] = {
        { "start state", 1, "", "", 1, 1, "", "verified = 1" },
        { "all, name search", 3, "pad", "", 1, 1, "", "name LIKE '%pad%'" },
        { "name with a quote", 3, "it's", "", 1, 1, "", "name LIKE '%it''s%'" },
        { "name that tries to end the statement", 3, "'; DROP TABLE presets_4; --", "", 1, 1, "",
          "name LIKE '%''; DROP TABLE presets_4; --%'" },
        { "my presets ignore the author search", 2, "", "zed", 1, 1, "bob", "(author LIKE '' OR author LIKE '%bob%')" },
        { "my presets without a user name", 2, "", "zed", 1, 1, "", "(author LIKE '')" },
        { "user name with a quote", 2, "", "", 1, 1, "o'neil", "(author LIKE '' OR author LIKE '%o''neil%')" },
        { "approved with author search", 1, "", "ali", 1, 1, "", "author LIKE '%ali%' AND verified = 1" },
        { "any other scope is all", 7, "", "ali", 1, 1, "", "author LIKE '%ali%'" },
        { "untagged", 3, "", "", 2, 1, "", "user_tag LIKE 'untagged' AND community_tag LIKE 'untagged'" },
        { "bass", 3, "", "", 3, 1, "", "(user_tag LIKE 'bass' OR (user_tag LIKE 'untagged' AND community_tag LIKE 'bass'))" },
        { "drumloop", 3, "", "", 12, 1, "",
          "(user_tag LIKE 'drumloop' OR (user_tag LIKE 'untagged' AND community_tag LIKE 'drumloop'))" },
        { "tag id out of range", 3, "", "", 13, 1, "", "(user_tag LIKE '' OR (user_tag LIKE 'untagged' AND community_tag LIKE ''))" },
        { "unrated", 3, "", "", 1, 2, "", "user_rating = '0' AND community_rating = '0'" },
        { "three or more", 3, "", "", 1, 5, "",
          "(user_rating >= '3' OR (user_rating = '0' AND community_rating >= '300'))" },
        { "rating id out of range", 3, "", "", 1, 9, "",
          "(user_rating >= '0' OR (user_rating = '0' AND community_rating >= '0'))" },
        { "everything at once, in order", 1, "a", "b", 4, 3, "",
          "name LIKE '%a%' AND author LIKE '%b%' AND verified = 1 AND (user_tag LIKE 'lead' OR (user_tag LIKE "
          "'untagged' AND community_tag LIKE 'lead')) AND (user_rating >= '1' OR (user_rating = '0' AND "
          "community_rating >= '100'))" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        applyFilters (*manager, c);
        // The two conditions at the end are present whatever the filters say. The first drops
        // hidden presets, whose own rating is -1, and the second drops presets made for a newer
        // format than 12.
        EXPECT_EQ (manager->buildWhereClause(),
                   juce::String (" WHERE ") + c.conditions + " AND user_rating >= '0' AND version <= '12' ");
        // Starting at -1 shows that the query really stored a count: a statement that failed
        // before doing so would leave -1 and not 0.
        int count = -1;
        manager->queryPresetPage (count);  // every clause is a valid statement
        EXPECT_EQ (count, 0);
    }
    RawDb db (vn::test::databaseFile());
    // All four tables are still there, so the search text containing DROP TABLE was treated as
    // text and not run.
    EXPECT_EQ (db.tables(), (std::vector<std::string> { "info", "presets_4", "queue_2", "users_4" }));
}

struct ListingCase
{
    const char* what;
    int authorMode;
    const char* nameFilter;
    const char* authorFilter;
    int tagFilter;
    int ratingFilter;
    const char* userName;
    std::vector<int> expected;
};

TEST_F (ManagerTest, ListingsOfAFixtureLibrary)
{
    // The rows are chosen to sit on either side of each rule. Row 5 is hidden by its rating and
    // row 6 by its version, so neither appears in any list below. Row 4 has no author and is not
    // approved. Row 3 has its own tag and rating that disagree with the community's.
    addRows ({
        { 0, "Warm Pad", "alice", "untagged", "pad", 0, 0, true, 12, false },
        { 1, "Big Bass", "alice", "bass", "untagged", 3, 0, true, 12, false },
        { 2, "Sub Bass", "bobby", "untagged", "bass", 0, 300, true, 12, false },
        { 3, "Lead Or Bass", "carl", "lead", "bass", 2, 500, true, 12, false },
        { 4, "It's a pad", "", "untagged", "untagged", 0, 0, false, 12, true },
        { 5, "Hidden Pad", "alice", "pad", "pad", -1, 0, true, 12, false },
        { 6, "Future Pad", "alice", "pad", "pad", 0, 0, true, 13, false },
        { 7, "Rough Bassline", "bobby", "bassline", "untagged", 0, 250, false, 12, false },
        { 8, "PAD stack", "dave", "untagged", "untagged", 5, 0, true, 12, false },
    });
    open (false);

    // In the rating case, row 3 is left out because its own 2 stars outweigh the community's 500,
    // and row 7 because 250 is under 300. Row 2 has no rating of its own, so its 300 counts.
    // Searching for bob finds bobby, as names match in part, while tags must match as a whole.
    const ListingCase cases[] = {
        { "start state: approved", 1, "", "", 1, 1, "", { 0, 1, 2, 3, 8 } },
        { "all, pad in any letter case", 3, "pad", "", 1, 1, "", { 0, 4, 8 } },
        { "all, a name with a quote", 3, "it's", "", 1, 1, "", { 4 } },
        { "approved by an author", 1, "", "bob", 1, 1, "", { 2 } },
        { "my presets: no author or the user's", 2, "", "alice", 1, 1, "bob", { 2, 4, 7 } },
        { "my presets without a user name", 2, "", "", 1, 1, "", { 4 } },
        { "bass: own tag, or untagged and the community's", 3, "", "", 3, 1, "", { 1, 2 } },
        { "bassline is not bass", 3, "", "", 10, 1, "", { 7 } },
        { "untagged by both", 3, "", "", 2, 1, "", { 4, 8 } },
        { "three or more: own rating first, else the community's", 3, "", "", 1, 5, "", { 1, 2, 8 } },
        { "unrated by both", 3, "", "", 1, 2, "", { 0, 4 } },
        { "tag id out of range lists nothing", 3, "", "", 13, 1, "", {} },
        { "rating id out of range lists all not hidden", 3, "", "", 1, 0, "", { 0, 1, 2, 3, 4, 7, 8 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        applyFilters (*manager, c);
        EXPECT_EQ (listed(), c.expected);
        // The empty listing counts as one page too, so a page display has at least one page to
        // show.
        EXPECT_EQ (manager->countPresetPages(), 1);
    }
}

//==============================================================================
TEST_F (ManagerTest, PageCounts)
{
    // A page holds 26 presets and a partly filled page counts: 27 needs 2 pages, 52 still fits in
    // 2 and 53 needs 3. An empty library gives 1, not 0.
    for (const auto& [n, pages] : std::vector<std::pair<int, int>> { { 0, 1 }, { 26, 1 }, { 27, 2 }, { 52, 2 }, { 53, 3 } })
    {
        SCOPED_TRACE (n);
        // The manager is released before the store beneath it is wiped, and a new one is built
        // over the new database.
        manager.reset();
        vn::test::wipeStore();
        vn::test::createCurrentDatabase();
        addPlainPresets (n);
        // The processor is built in the first round and kept, and later rounds replace only the
        // manager. Calling open() again would destroy the processor that the message box responder
        // is still registered with.
        if (processor == nullptr)
            open (false);
        else
            manager = std::make_unique<vn::PresetManager> (processor.get());
        EXPECT_EQ (manager->countPresetPages(), pages);
    }
}

TEST_F (ManagerTest, PageOfPresetAndSteppingAcrossPageBoundaries)
{
    // Sixty presets fill pages 0 and 1 with 26 each and leave 8 for page 2. The indices tried
    // below are the first and last of each page: 25 is the last on page 0, 26 the first on page 1.
    addPlainPresets (60);
    open (false);

    // With a page jump the browse page becomes the preset's page.
    for (const auto& [index, page] : std::vector<std::pair<int, int>> { { 0, 0 }, { 25, 0 }, { 26, 1 }, { 51, 1 }, { 52, 2 }, { 59, 2 } })
    {
        SCOPED_TRACE (index);
        // Page 7 is beyond the last page, so the value checked afterwards can only come from the
        // jump.
        manager->setPage (7);
        manager->selectPreset (hashOf (index), true);
        EXPECT_EQ (manager->getPage(), page);
        EXPECT_EQ (manager->pageOfPreset (hashOf (index)), page);
        EXPECT_EQ (manager->getSelectedPresetHash(), hashOf (index));
        EXPECT_EQ (manager->getCurrentPresetHash(), hashOf (index));
        // Checks the page number against the listing itself: the two must use the same sort order,
        // or the preset would not be on the page computed for it.
        const auto rows = listed();
        EXPECT_NE (std::find (rows.begin(), rows.end(), index), rows.end());
    }

    // Without a jump the page stays; a preset not listed (unknown, or hidden by the filter) gives page 0.
    manager->setPage (2);
    // Preset 3 is on page 0, so a page that stays at 2 shows that no jump took place.
    manager->selectPreset (hashOf (3), false);
    EXPECT_EQ (manager->getPage(), 2);
    manager->selectPreset (hashOf (99), true);
    EXPECT_EQ (manager->getPage(), 0);
    // pageOfPreset reports a preset outside the listing as -1, while selectPreset turns that into
    // page 0, so the browse page does not become negative.
    EXPECT_EQ (manager->pageOfPreset (hashOf (99)), -1);
    manager->setPage (2);
    manager->setAuthorMode (2);  // my presets: none of alice's
    manager->selectPreset (hashOf (40), true);
    EXPECT_EQ (manager->getPage(), 0);
    // Back to approved presets. The stepping below follows the filtered listing, which under the
    // previous scope would have none of these presets.
    manager->setAuthorMode (1);

    // Previous and next step from the current preset across the boundary between pages 0 and 1.
    juce::String hash ("untouched"), name ("untouched");
    manager->selectPreset (hashOf (25), false);
    // The neighbour is looked up in the whole listing and not just on the page shown: 25 ends page
    // 0 and 26 begins page 1. The first argument is true for next and false for previous, and the
    // hash and name come back through the other two.
    ASSERT_TRUE (manager->neighbourPreset (true, hash, name));
    EXPECT_EQ (hash, hashOf (26));
    EXPECT_EQ (name, "Preset");
    manager->selectPreset (hash, false);
    ASSERT_TRUE (manager->neighbourPreset (false, hash, name));
    EXPECT_EQ (hash, hashOf (25));
    manager->selectPreset (hashOf (51), false);
    ASSERT_TRUE (manager->neighbourPreset (true, hash, name));
    EXPECT_EQ (hash, hashOf (52));

    // Ends of the listing: no neighbour, texts untouched.
    hash = name = "untouched";
    // The listing does not wrap round: after 59 there is no next preset, and before 0 no previous
    // one. The caller's texts keep their old content, so the return value must be checked before
    // they are used.
    manager->selectPreset (hashOf (59), false);
    EXPECT_FALSE (manager->neighbourPreset (true, hash, name));
    manager->selectPreset (hashOf (0), false);
    EXPECT_FALSE (manager->neighbourPreset (false, hash, name));
    EXPECT_EQ (hash, "untouched");
    EXPECT_EQ (name, "untouched");
}

//==============================================================================
TEST_F (ManagerTest, FamilyTreeListsAncestorsThePresetAndItsChildren)
{
    // 0 <- 1 <- 2 <- 3 (grandchild of 2 is 4); 2 also has child 5; 6 has a parent not in the catalogue.
    addRows ({
        { 0, "Root", "alice", "untagged", "untagged", 0, 0, true, 12, false },
        { 1, "Middle", "alice", "untagged", "untagged", 0, 0, true, 12, false, 0 },
        { 2, "Tree", "alice", "untagged", "untagged", 0, 0, false, 12, false, 1 },
        { 3, "Child", "", "lead", "untagged", 0, 0, false, 12, true, 2 },
        { 4, "Grandchild", "", "untagged", "untagged", 0, 0, false, 12, true, 3 },
        { 5, "Hidden child", "", "untagged", "untagged", -1, 0, false, 12, true, 2 },
        { 6, "Orphan", "alice", "untagged", "untagged", 0, 0, true, 12, false, 30 },
        { 7, "Orphan's child", "alice", "untagged", "untagged", 0, 0, true, 12, false, 6 },
    });
    open (false);
    // This name filter would empty the listing and page 4 does not exist, so the tree below can
    // only be right if it uses neither of them.
    manager->setNameFilter ("nothing matches");
    manager->setPage (4);

    manager->showFamilyTree (hashOf (2));
    // Ancestors are ordered from the nearest upwards: the parent 1 comes first, then the root 0.
    // The preset itself is not among them.
    EXPECT_EQ (manager->getAncestorHashes(), (std::vector<juce::String> { hashOf (1), hashOf (0) }));
    // The tree replaces the browser's filters with four alternatives: either ancestor, the preset
    // itself, or a parent equal to the preset. The hidden and version conditions still apply.
    EXPECT_EQ (manager->buildWhereClause(),
               " WHERE (hash LIKE '" + hashOf (1) + "' OR hash LIKE '" + hashOf (0) + "' OR hash LIKE '" + hashOf (2)
                   + "' OR parent_hash LIKE '" + hashOf (2) + "') AND user_rating >= '0' AND version <= '12' ");
    EXPECT_EQ (listed(), (std::vector<int> { 0, 1, 2, 3 }));  // filters ignored, no grandchild, no hidden child
    // Preset 2 has two rows naming it as parent, 3 and 5, but 5 is hidden and not counted.
    EXPECT_EQ (manager->countChildren (hashOf (2)), 1);

    // The tree has its own page; leaving it returns to the browse page.
    EXPECT_EQ (manager->getPage(), 0);
    // Two page numbers are kept apart: 3 for the tree and 4 for browsing. Each must survive a
    // switch to the other view, and the empty hash is what leaves the tree.
    manager->setPage (3);
    manager->showFamilyTree ({});
    EXPECT_EQ (manager->getPage(), 4);
    manager->showFamilyTree (hashOf (2));
    EXPECT_EQ (manager->getPage(), 3);
    // A jump made while the tree is shown moves the tree's page. The browse page is still 4
    // afterwards.
    manager->selectPreset (hashOf (1), true);
    EXPECT_EQ (manager->getPage(), 0);
    manager->showFamilyTree ({});
    EXPECT_EQ (manager->getPage(), 4);

    // A parent missing from the catalogue ends the chain.
    manager->showFamilyTree (hashOf (6));
    EXPECT_TRUE (manager->getAncestorHashes().empty());
    // The orphan is listed for its own hash and 7 as its child. The missing parent adds nothing
    // and is no error.
    EXPECT_EQ (listed(), (std::vector<int> { 6, 7 }));

    // A hash the catalogue lacks shows only its children.
    manager->showFamilyTree (hashOf (30));
    EXPECT_EQ (listed(), (std::vector<int> { 6 }));
}

TEST_F (ManagerTest, FamilyTreeWalkEndsOnACycle)
{
    // 0 -> 1 -> 2 -> 0, and 3 -> 3.
    addRows ({
        { 0, "A", "alice", "untagged", "untagged", 0, 0, true, 12, false, 1 },
        { 1, "B", "alice", "untagged", "untagged", 0, 0, true, 12, false, 2 },
        { 2, "C", "alice", "untagged", "untagged", 0, 0, true, 12, false, 0 },
        { 3, "Self", "alice", "untagged", "untagged", 0, 0, true, 12, false, 3 },
    });
    open (false);

    manager->showFamilyTree (hashOf (0));
    // The walk goes from 0 to 1 and then 2, whose parent is 0, where it began, so it stops.
    // Without such a check, rows that name each other as parents would keep it going for ever.
    EXPECT_EQ (manager->getAncestorHashes(), (std::vector<juce::String> { hashOf (1), hashOf (2) }));
    // Preset 2 qualifies twice here, as an ancestor and as a child of 0, but it is listed once
    // because the alternatives are joined by OR in a single query.
    EXPECT_EQ (listed(), (std::vector<int> { 0, 1, 2 }));
    manager->showFamilyTree (hashOf (3));
    EXPECT_TRUE (manager->getAncestorHashes().empty());
    // A preset that is its own parent has no ancestors, and it also appears once although it
    // matches both as itself and as its own child.
    EXPECT_EQ (listed(), (std::vector<int> { 3 }));
}

//==============================================================================
// A program record of the current sound: any bytes; the preset's hash is that of the bytes.
juce::MemoryBlock record (char seed)
{
    // The byte pattern wraps round every 256 bytes, and a different seed shifts every byte, so
    // each seed gives different content and with it a different hash. The saving tests use
    // separate seeds for that reason.
    juce::MemoryBlock block (11180);
    for (size_t i = 0; i < block.getSize(); ++i)
        block[i] = (char) (seed + (char) (i * 7));
    return block;
}

// This text and the next are compared in full with what the manager passes to the dialog, so a
// change of wording there has to be made here as well.
const std::string savePrompt =
    "Please set a preset name.\n\nNote: Preset names should contain only Roman letters, numbers, spaces, hyphens "
    "and brackets:";
const std::string saveNote =
    "If you share this preset with the community, you are agreeing that other users can download, modify and use "
    "it for free. You are also giving us permission to include it in our software, and - in the case of a melodic "
    "pattern - you are confirming that it does not infringe a copyright. Preset names should not be offensive.";

TEST_F (ManagerTest, SavingWritesTheFileThenQueuesTheNewPresetAndItsSharing)
{
    open();
    const auto today = juce::Time::getCurrentTime().formatted ("%Y-%m-%d").toStdString();

    // Both sharing choices run through the same steps. The queue is emptied in each round so that
    // its two rows can be compared exactly.
    for (const bool isPrivate : { false, true })
    {
        SCOPED_TRACE (isPrivate);
        const auto data = record (isPrivate ? 1 : 2);
        const auto hash = vn::presetHash (data.getData(), (int) data.getSize());
        const auto h = hash.toStdString();
        script.uploadAnswers.push_back ({ "it's new", isPrivate });
        RawDb (vn::test::databaseFile()).exec ("DELETE FROM queue_2;");

        // The last two arguments are the name offered in the dialog and the hash of the parent
        // preset. The name that comes back is the one the user entered, and an empty one means
        // nothing was saved.
        const auto result = manager->saveNewPreset (data.getData(), (int) data.getSize(), "Default", hashOf (0));
        EXPECT_EQ (result.name, "it's new");
        EXPECT_EQ (result.isPrivate, isPrivate);
        EXPECT_EQ (script.calls.back(), "upload|Set Preset Name|" + savePrompt + "|" + saveNote + "|Default");

        juce::MemoryBlock stored;
        // The file is found by the hash of its content and holds the record byte for byte. It is
        // then read again through loadPresetFile to check that the manager's own reading agrees.
        ASSERT_TRUE (juce::File (manager->getFiles().getPathForHash (hash)).loadFileAsData (stored));
        EXPECT_EQ (stored, data);
        juce::MemoryBlock loaded;
        ASSERT_TRUE (manager->loadPresetFile (hash, loaded));
        EXPECT_EQ (loaded, data);

        // Pairs in key order: created_on, name, parent_hash, version.
        EXPECT_EQ (queue(), (Rows {
                                { "new_preset", h, "created_on", today, "name", "it's new", "parent_hash",
                                  hashOf (0).toStdString(), "version", "12" },
                                { "set_public", h, "value", isPrivate ? "0" : "1", "", "", "", "", "", "" },
                            }));
        // The catalogue shows the new preset at once, before any sync. Its private column is the
        // opposite of the queued set_public value: a private preset has 1 in the column and 0 in
        // the queue.
        EXPECT_EQ (column (hash, "name"), "it's new");
        EXPECT_EQ (column (hash, "author"), "");
        EXPECT_EQ (column (hash, "private"), isPrivate ? "1" : "0");
        EXPECT_EQ (column (hash, "created_on"), today);
        EXPECT_TRUE (manager->presetExists (hash));
        // A newly saved preset has no author yet, and that makes it local even when the user chose
        // to share it.
        EXPECT_TRUE (manager->isLocalPreset (hash));
    }

    // A second save of another sound before a sync queues a second new preset; the first stays.
    RawDb (vn::test::databaseFile()).exec ("DELETE FROM queue_2;");
    script.uploadAnswers.push_back ({ "Third", false });
    const auto third = record (3);
    manager->saveNewPreset (third.getData(), (int) third.getSize(), "x", {});
    script.uploadAnswers.push_back ({ "Fourth", false });
    const auto fourth = record (4);
    manager->saveNewPreset (fourth.getData(), (int) fourth.getSize(), "x", {});
    const auto rows = queue();
    // Each save adds two rows, new_preset and then set_public, so the second save starts at row 2.
    // Column 5 is the value of the third pair, which holds the name because the pairs are in key
    // order.
    ASSERT_EQ (rows.size(), 4u);
    EXPECT_EQ (rows[0][0], "new_preset");
    EXPECT_EQ (rows[0][5], "Third");
    EXPECT_EQ (rows[2][0], "new_preset");
    EXPECT_EQ (rows[2][5], "Fourth");
}

// A file's place in the store follows from the hash of its content, so one already there is kept
// as it is. The text "kept" is not the record's data and would disappear if saving wrote the file
// again.
TEST_F (ManagerTest, AnExistingStoreFileIsLeftAlone)
{
    open();
    const auto data = record (5);
    const auto hash = vn::presetHash (data.getData(), (int) data.getSize());
    const juce::File file (manager->getFiles().getPathForHash (hash));
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("kept"));

    script.uploadAnswers.push_back ({ "Again", false });
    EXPECT_EQ (manager->saveNewPreset (data.getData(), (int) data.getSize(), "x", {}).name, "Again");
    EXPECT_EQ (file.loadFileAsString(), "kept");
    // Leaving the file alone does not stop the save: the new_preset and set_public rows are queued
    // as usual.
    EXPECT_EQ (queue().size(), 2u);
}

TEST_F (ManagerTest, ACancelledOrMissingDialogSavesNothing)
{
    open();
    const auto data = record (6);
    const auto hash = vn::presetHash (data.getData(), (int) data.getSize());

    // The empty name alone means cancelled, and the sharing choice that comes with it is ignored.
    script.uploadAnswers.push_back ({ "", true });  // cancelled
    const auto result = manager->saveNewPreset (data.getData(), (int) data.getSize(), "Default", {});
    EXPECT_TRUE (result.name.isEmpty());
    EXPECT_EQ (script.calls.size(), 1u);

    editor.reset();  // no editor: the dialog answers at once with the empty name
    EXPECT_TRUE (manager->saveNewPreset (data.getData(), (int) data.getSize(), "Default", {}).name.isEmpty());
    // The count is still 1 because without an editor no dialog could be shown, so the empty answer
    // comes from the processor's forwarder and not from the script.
    EXPECT_EQ (script.calls.size(), 1u);

    EXPECT_FALSE (juce::File (manager->getFiles().getPathForHash (hash)).exists());
    EXPECT_TRUE (queue().empty());
    EXPECT_FALSE (manager->presetExists (hash));
}

TEST_F (ManagerTest, AStoreFileThatCannotBeWrittenIsNotQueuedAndTheUserIsTold)
{
    open();
    const auto data = record (7);
    const auto hash = vn::presetHash (data.getData(), (int) data.getSize());
    const juce::File file (manager->getFiles().getPathForHash (hash));
    // A plain file where the preset's first folder should be.
    const auto blocker = file.getParentDirectory().getParentDirectory();
    // With a plain file in the place of a folder, the folders below it cannot be created, so
    // writing the preset fails on any platform and without changing permissions.
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    script.uploadAnswers.push_back ({ "Lost", false });
    const auto result = manager->saveNewPreset (data.getData(), (int) data.getSize(), "x", {});
    // A failed write gives the same empty name as a cancelled dialog. The file must be written
    // before anything is queued or catalogued; otherwise a preset without data would be waiting
    // for upload.
    EXPECT_TRUE (result.name.isEmpty());
    EXPECT_TRUE (queue().empty());
    EXPECT_FALSE (manager->presetExists (hash));
    ASSERT_EQ (boxes->texts.size(), 1);
    EXPECT_EQ (boxes->texts[0], "Error\nThe preset could not be saved: its file\n" + file.getFullPathName()
                                    + "\ncannot be written.");
    // The expected message is removed because TearDown fails a test that leaves any behind.
    boxes->texts.clear();
}

//==============================================================================
struct OperationCase
{
    const char* what;
    // Two changes of the same kind to preset 0. The second must replace the first in the queue, so
    // most pairs differ in value to show which of them is left.
    std::function<void (vn::PresetManager&)> first;
    std::function<void (vn::PresetManager&)> second;
    // The single row expected for preset 0, cut to its first four columns; the test checks
    // separately that the remaining ones are empty.
    Rows expectedQueue;
    const char* column;
    const char* expectedColumn;
};

TEST_F (ManagerTest, EachChangeQueuesOneCommandAndTheNewestWins)
{
    // The second row also puts bob in the catalogue as an author. Without him, changing the author
    // to bob would be refused.
    addRows ({
        { 0, "Shared", "alice", "untagged", "untagged", 0, 0, true, 12, false },
        { 1, "Other", "bob", "untagged", "untagged", 0, 0, true, 12, false },
    });
    open();
    const auto h = hashOf (0).toStdString();
    const auto other = hashOf (1);

    const OperationCase cases[] = {
        { "rename", [] (auto& m) { m.renamePreset (hashOf (0), "Old"); },
          [] (auto& m) { m.renamePreset (hashOf (0), "It's new"); },
          { { "rename_preset", h, "value", "It's new" } }, "name", "It's new" },
        { "change author", [] (auto& m) { m.changeAuthor (hashOf (0), "alice"); },
          [] (auto& m) { m.changeAuthor (hashOf (0), "bob"); }, { { "change_author", h, "value", "bob" } }, "author", "bob" },
        { "verify", [] (auto& m) { m.setVerified (hashOf (0), false); }, [] (auto& m) { m.setVerified (hashOf (0), true); },
          { { "verify", h, "value", "1" } }, "verified", "1" },
        { "unverify", [] (auto& m) { m.setVerified (hashOf (0), true); }, [] (auto& m) { m.setVerified (hashOf (0), false); },
          { { "verify", h, "value", "0" } }, "verified", "0" },
        { "keep private", [] (auto& m) { m.setPublic (hashOf (0), false); }, [] (auto& m) { m.setPublic (hashOf (0), true); },
          { { "set_public", h, "value", "0" } }, "private", "1" },
        { "share", [] (auto& m) { m.setPublic (hashOf (0), true); }, [] (auto& m) { m.setPublic (hashOf (0), false); },
          { { "set_public", h, "value", "1" } }, "private", "0" },
        { "rate 3 then 5", [] (auto& m) { m.setRating (hashOf (0), 3); }, [] (auto& m) { m.setRating (hashOf (0), 5); },
          { { "set_rating", h, "value", "5" } }, "user_rating", "5" },
        { "tag 2 then 1", [] (auto& m) { m.setTag (hashOf (0), 2); }, [] (auto& m) { m.setTag (hashOf (0), 1); },
          { { "set_tag", h, "value", "bass" } }, "user_tag", "bass" },
        { "tag out of range", [] (auto& m) { m.setTag (hashOf (0), 1); }, [] (auto& m) { m.setTag (hashOf (0), 11); },
          { { "set_tag", h, "value", "untagged" } }, "user_tag", "untagged" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RawDb (vn::test::databaseFile()).exec ("DELETE FROM queue_2;");
        // A pending change of the same kind for another preset stays.
        manager->setRating (other, 2);
        manager->setTag (other, 3);
        manager->setPublic (other, true);
        manager->renamePreset (other, "Keep");
        manager->setVerified (other, false);
        manager->changeAuthor (other, "bob");
        const auto before = queue();

        c.first (*manager);
        c.second (*manager);
        auto rows = queue();
        // Six rows were there before and seven must be there now, although preset 0 was changed
        // twice. The first six must also be unchanged and in the same order.
        ASSERT_EQ (rows.size(), before.size() + 1);
        EXPECT_TRUE (std::equal (before.begin(), before.end(), rows.begin()));
        auto last = rows.back();
        last.resize (4);
        EXPECT_EQ (Rows { last }, c.expectedQueue);
        EXPECT_TRUE (std::all_of (rows.back().begin() + 4, rows.back().end(), [] (const auto& s) { return s.empty(); }));
        // The local catalogue takes on the new value straight away, without waiting for a sync to
        // send the queue.
        EXPECT_EQ (column (hashOf (0), c.column), c.expectedColumn);
    }
    // An editor is open here and would have recorded any dialog, so none of these changes asks the
    // user first.
    EXPECT_TRUE (script.calls.empty());
}

TEST_F (ManagerTest, AnAuthorMustExistExactly)
{
    // The one known author is Bobby Tables. A partial name in any letter case is enough for a
    // suggestion, as with bobby, but not enough to be accepted.
    addRows ({
        { 0, "Mine", "", "untagged", "untagged", 0, 0, false, 12, true },
        { 1, "Other", "Bobby Tables", "untagged", "untagged", 0, 0, true, 12, false },
    });
    open();

    struct Case
    {
        const char* author;
        const char* message;
    };
    const Case cases[] = {
        { "bobby", "Error\nSorry, there is no author with the name \"bobby\".\n\nDid you mean \"Bobby Tables\"?" },
        { "Tables", "Error\nSorry, there is no author with the name \"Tables\".\n\nDid you mean \"Bobby Tables\"?" },
        { "carol", "Error\nSorry, there is no author with the name \"carol\"." },
        { "o'brien", "Error\nSorry, there is no author with the name \"o'brien\"." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.author);
        // A refused name changes nothing: the message is the only effect, with no row queued and
        // the author column left as it was.
        manager->changeAuthor (hashOf (0), c.author);
        EXPECT_EQ (boxes->texts, juce::StringArray { c.message });
        boxes->texts.clear();
        EXPECT_TRUE (queue().empty());
        EXPECT_EQ (column (hashOf (0), "author"), "");
    }
}

TEST_F (ManagerTest, DeletingALocalPresetAsksFirst)
{
    // 1 is saved here (no author) with a pending upload and sharing; 2 is its child; 3 is private
    // with an author; 4 is shared with an author.
    addRows ({
        { 0, "Root", "alice", "untagged", "untagged", 0, 0, true, 12, false },
        { 1, "Mine", "", "untagged", "untagged", 0, 0, false, 12, true, 0 },
        { 2, "Child", "", "untagged", "untagged", 0, 0, false, 12, true, 1 },
        { 3, "Private", "alice", "untagged", "untagged", 0, 0, false, 12, true },
        { 4, "Shared", "alice", "untagged", "untagged", 0, 0, true, 12, false },
    });
    open();
    const auto mine = hashOf (1);
    const juce::File file (manager->getFiles().getPathForHash (mine));
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("bytes"));
    {
        RawDb db (vn::test::databaseFile());
        // Three kinds of pending command for the same preset, to show which of them a deletion
        // removes and which it leaves.
        db.exec ("INSERT INTO queue_2(key1, value1, key2, value2, key3, value3) VALUES('new_preset', '" + mine
                 + "', 'created_on', '2013-01-02', 'name', 'Mine');");
        db.exec ("INSERT INTO queue_2(key1, value1, key2, value2) VALUES('set_public', '" + mine + "', 'value', '0');");
        db.exec ("INSERT INTO queue_2(key1, value1, key2, value2) VALUES('set_rating', '" + mine + "', 'value', '4');");
    }
    const auto before = queue();
    // The final 1 records that the box was asked for with its alternative buttons.
    const std::string question = "okCancel|Delete Preset|Do you really want to delete this preset?|1";

    // A shared preset with an author: nothing asked, nothing done.
    manager->deletePreset (hashOf (4));
    // The check for a local preset comes before the question, so the user is not asked about a
    // deletion that would be refused anyway.
    EXPECT_TRUE (script.calls.empty());
    EXPECT_TRUE (manager->presetExists (hashOf (4)));

    // No, a closed dialog and no editor at all change nothing.
    script.okCancelAnswers = { 2, 0 };
    manager->deletePreset (mine);
    manager->deletePreset (mine);
    EXPECT_EQ (script.calls, (std::vector<std::string> { question, question }));
    editor.reset();
    manager->deletePreset (mine);
    EXPECT_EQ (script.calls.size(), 2u);
    EXPECT_EQ (queue(), before);
    EXPECT_TRUE (manager->presetExists (mine));

    // Yes: removed from the catalogue, the child takes its parent, its sharing is no longer
    // pending, "delete" is queued; the file stays.
    editor.reset (processor->createEditor());
    script.okCancelAnswers = { 1 };
    manager->deletePreset (mine);
    EXPECT_EQ (script.calls.size(), 3u);
    EXPECT_FALSE (manager->presetExists (mine));
    // Preset 2 had the deleted preset as its parent and now has preset 0, the parent of the
    // deleted one, so the family chain stays connected.
    EXPECT_EQ (column (hashOf (2), "parent_hash"), hashOf (0).toStdString());
    const auto m = mine.toStdString();
    // Only set_public has gone from the pending rows. The upload and the rating stay ahead of the
    // delete command, in the order in which they were queued.
    EXPECT_EQ (queue(), (Rows {
                            { "new_preset", m, "created_on", "2013-01-02", "name", "Mine", "", "", "", "" },
                            { "set_rating", m, "value", "4", "", "", "", "", "", "" },
                            { "delete", m, "", "", "", "", "", "", "", "" },
                        }));
    EXPECT_TRUE (file.existsAsFile());

    // A private preset with an author counts as local.
    script.okCancelAnswers = { 1 };
    manager->deletePreset (hashOf (3));
    EXPECT_FALSE (manager->presetExists (hashOf (3)));
}

TEST_F (ManagerTest, RenamingALocalPresetInlineQueuesNothing)
{
    addRows ({
        { 0, "Draft", "", "untagged", "untagged", 0, 0, false, 12, true },
        { 1, "Never queued", "", "untagged", "untagged", 0, 0, false, 12, true },
    });
    open();
    {
        RawDb db (vn::test::databaseFile());
        db.exec ("INSERT INTO queue_2(key1, value1, key2, value2, key3, value3, key4, value4, key5, value5) "
                 "VALUES('new_preset', '" + hashOf (0) + "', 'created_on', '2013-01-01', 'name', 'Draft', "
                 "'parent_hash', '', 'version', '12');");
    }

    // For a preset whose upload is still pending, the new name goes into that new_preset row, so
    // it will be uploaded under the right name. The second preset has no such row, so only its
    // catalogue entry changes. Neither adds a rename_preset command.
    manager->renameLocalPreset (hashOf (0), "it's done");
    manager->renameLocalPreset (hashOf (1), "Only here");
    EXPECT_EQ (column (hashOf (0), "name"), "it's done");
    EXPECT_EQ (column (hashOf (1), "name"), "Only here");
    EXPECT_EQ (queue(), (Rows { { "new_preset", hashOf (0).toStdString(), "created_on", "2013-01-01", "name", "it's done",
                                  "parent_hash", "", "version", "12" } }));
}

TEST_F (ManagerTest, ProfileFieldsKeepOnePendingChangeEach)
{
    open();
    // Pending changes are told apart by user and field together: the second teaser replaces the
    // first, while the website has a row of its own.
    manager->setUserInfo ("carol", "teaser", "first");
    manager->setUserInfo ("carol", "teaser", "it's second");
    manager->setUserInfo ("carol", "website", "example.org");
    EXPECT_EQ (queue(), (Rows {
                            { "set_user_info", "carol", "teaser", "it's second", "", "", "", "", "", "" },
                            { "set_user_info", "carol", "website", "example.org", "", "", "", "", "", "" },
                        }));
    EXPECT_EQ (manager->getUserField ("carol", "teaser"), "it's second");
    EXPECT_EQ (manager->getUserField ("carol", "website"), "example.org");

    {
        RawDb db (vn::test::databaseFile());
        db.exec ("INSERT INTO users_4 VALUES('dave', 'None', '', 'x', '', '', '');");
    }
    EXPECT_EQ (manager->getUserField ("dave", "teaser"), "");
    EXPECT_EQ (manager->getUserField ("dave", "website"), "x");
    // An unknown user and a name that is no profile column both give the empty text, so a caller
    // cannot tell them from a field left blank.
    EXPECT_EQ (manager->getUserField ("nobody", "website"), "");
    // Only a profile column can be named.
    EXPECT_EQ (manager->getUserField ("dave", "website FROM users_4; --"), "");
    EXPECT_EQ (manager->getUserField ("dave", "private"), "");
}

TEST_F (ManagerTest, ReadOperations)
{
    addRows ({ { 0, "Shared", "alice", "untagged", "untagged", 0, 0, true, 12, false } });
    open();
    EXPECT_TRUE (manager->presetExists (hashOf (0)));
    EXPECT_FALSE (manager->isLocalPreset (hashOf (0)));
    EXPECT_FALSE (manager->presetExists (hashOf (1)));
    EXPECT_TRUE (manager->isLocalPreset (hashOf (1)));  // unknown: the empty preset

    // The buffer starts with one byte, and the size checked at the end shows that a failed load
    // leaves the caller's data alone.
    juce::MemoryBlock data ("x", 1);
    EXPECT_FALSE (manager->loadPresetFile (hashOf (0), data));  // no file
    // Text that is a path and not a hash fails in the same way as a hash without a file.
    EXPECT_FALSE (manager->loadPresetFile ("../../../etc/passwd", data));
    EXPECT_EQ (data.getSize(), 1u);
}

//==============================================================================
TEST_F (ManagerTest, SyncRelay)
{
    open (false);
    RecordingListener attached, other;

    // No sync runs: replaying gives nothing.
    manager->setListener (&attached);
    manager->setCancelButtonVisible (true);
    manager->setProgress (0.5f);
    manager->setStatusText ("Uploading");
    EXPECT_EQ (attached.take(), (std::vector<std::string> { "cancel 1", "progress 0.50", "status 'Uploading'" }));
    EXPECT_EQ (manager->getStatusText(), "Uploading");
    manager->replaySyncState (&other);
    EXPECT_TRUE (other.take().empty());
    EXPECT_TRUE (attached.take().empty());

    // While a sync runs: the stored values to the target, then syncStarted to the attached
    // listener. The sync thread is held at its end (it waits for the lock held here, inside a
    // listener call) so that it is surely running.
    std::atomic<bool> replayed { false };
    // This hook runs inside the manager's own setStatusText call. Asserts in a lambda leave only
    // the lambda, not the test, so the replayed flag is what tells the test whether the hook got
    // to its end.
    attached.onStatusText = [&] {
        manager->getSyncThread().startThread();
        ASSERT_TRUE (manager->getSyncThread().isThreadRunning());
        manager->replaySyncState (&other);
        replayed = true;
    };
    manager->setStatusText ("Downloading");
    ASSERT_TRUE (replayed);
    // The target already receives 'Downloading' although the attached listener is still inside the
    // call that delivers it, so the manager must store a value before passing it on.
    EXPECT_EQ (other.take(), (std::vector<std::string> { "cancel 1", "progress 0.50", "status 'Downloading'" }));
    ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (10000));
    // The thread was started directly and not through startSync, so there is one syncStarted,
    // which comes from the replay, and no reset of progress or status. syncFinished comes last
    // because the thread had to wait until the status call returned.
    EXPECT_EQ (attached.take(), (std::vector<std::string> { "status 'Downloading'", "syncStarted", "syncFinished" }));

    // Starting a sync: syncStarted, progress 0, empty status, then the thread's end.
    manager->startSync();
    ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (10000));
    EXPECT_EQ (attached.take(),
               (std::vector<std::string> { "syncStarted", "progress 0.00", "status ''", "syncFinished" }));
    EXPECT_EQ (manager->getStatusText(), "");

    // Detached: no call reaches the old listener.
    manager->setListener (nullptr);
    manager->setProgress (1.0f);
    manager->setStatusText ("Done");
    manager->startSync();
    ASSERT_TRUE (manager->getSyncThread().waitForThreadToExit (10000));
    EXPECT_TRUE (attached.take().empty());
    EXPECT_TRUE (other.take().empty());
}

TEST_F (ManagerTest, TheUserNameIsACopyTakenUnderTheLock)
{
    open (false);
    // This scope puts the user name into the clause, so buildWhereClause reads it while the other
    // thread keeps changing it.
    manager->setAuthorMode (2);
    std::atomic<bool> stop { false };
    std::thread sync ([&] {
        for (int i = 0; ! stop; ++i)
            manager->setUserName ("user number " + juce::String (i));
    });
    // A juce::String shares its text buffer, so reading it while another thread assigns to it
    // could touch freed memory. Many rounds give a torn read the chance to show up as text without
    // the expected beginning.
    for (int i = 0; i < 2000; ++i)
    {
        const auto name = manager->getUserName();
        EXPECT_TRUE (name.isEmpty() || name.startsWith ("user number "));
        const auto clause = manager->buildWhereClause();
        // Either form is right, depending on timing: before the first name is set the clause has
        // just (author LIKE ''), and later it contains a pattern such as '%user number 5%'.
        EXPECT_TRUE (clause.contains ("author LIKE '%user number ") || clause.contains ("(author LIKE '')")) << clause;
    }
    // The flag must be set before joining, since the thread loops until it sees it.
    stop = true;
    sync.join();
}

//==============================================================================
TEST (PresetManagerLifetime, ConstructionStartsNoThread)
{
    vn::test::wipeStore();
    // Set before construction to show that the manager picks the name up from the settings by
    // itself.
    vn::setSetting ("Username", "carol");
    {
        // There is no processor here, so the manager must also be able to live without one.
        vn::PresetManager manager (nullptr);  // first start: the factory library is unpacked
        EXPECT_FALSE (manager.getSyncThread().isThreadRunning());
        EXPECT_FALSE (manager.getWebAccess().isThreadRunning());
        EXPECT_EQ (manager.getSyncThread().getThreadName(), "SyncThread");
        EXPECT_EQ (manager.getWebAccess().getThreadName(), "WebAccess");
        EXPECT_EQ (manager.getUserName(), "carol");
        EXPECT_EQ (manager.getEmail(), "");
        EXPECT_EQ (manager.getTagFilter(), 1);
        EXPECT_EQ (manager.getRatingFilter(), 1);
        EXPECT_EQ (manager.getAuthorMode(), 1);
        EXPECT_EQ (manager.getPage(), 0);
        EXPECT_EQ (manager.getFamilyTreeHash(), "");
        EXPECT_EQ (manager.getSelectedPresetHash(), "");
        EXPECT_EQ (manager.getCurrentPresetHash(), "");
        EXPECT_EQ (manager.getListener(), nullptr);
        // The start state lists approved presets with no tag or rating condition: a filter value
        // of 1 adds nothing to the clause.
        EXPECT_EQ (manager.buildWhereClause(), " WHERE verified = 1 AND user_rating >= '0' AND version <= '12' ");
        int count = 0;
        manager.queryPresetPage (count);
        EXPECT_GT (count, 0);
    }
    // These tests have no fixture to tidy up after them, so the name is cleared here for the tests
    // that follow.
    vn::setSetting ("Username", "");
    vn::test::wipeStore();
}

TEST (PresetManagerLifetime, DestructionStopsARunningWorker)
{
    vn::test::wipeStore();
    vn::test::createCurrentDatabase();
    // Declared before the manager so that it outlives it: the sync thread can call it until the
    // manager's destruction has ended the thread.
    RecordingListener listener;
    std::atomic<bool> inside { false }, sawExit { false };
    auto manager = std::make_unique<vn::PresetManager> (nullptr);
    // Taken now because the hook needs the thread object while reset() is running. The hook ends
    // once it is asked to exit, before that object is destroyed.
    auto& sync = manager->getSyncThread();
    // The sync stays busy until it is asked to exit.
    listener.onSyncFinished = [&] {
        inside = true;
        while (! sync.threadShouldExit())
            juce::Thread::sleep (1);
        sawExit = true;
    };
    manager->setListener (&listener);
    manager->startSync();
    manager->getWebAccess().startThread();
    // Waits until the sync thread is really inside the hook; otherwise the manager might be
    // destroyed before there is a busy worker to stop.
    while (! inside)
        juce::Thread::sleep (1);

    const auto started = std::chrono::steady_clock::now();
    manager.reset();
    // The flag is set after the hook's loop, so it proves that the thread was asked to exit and
    // that destruction waited for it to respond.
    EXPECT_TRUE (sawExit);
    // Staying under the limit shows that the workers ended because they were asked to, and not
    // because waiting for them ran out.
    EXPECT_LT (std::chrono::steady_clock::now() - started, std::chrono::milliseconds (vn::PresetManager::workerStopTimeoutMs));
    vn::test::wipeStore();
}

TEST (PresetManagerLifetime, SignallingTheWorkersDoesNotWait)
{
    vn::test::wipeStore();
    vn::test::createCurrentDatabase();
    RecordingListener listener;
    std::atomic<bool> inside { false };
    vn::PresetManager manager (nullptr);
    // Listener calls are made under the manager's lock, so this hook holds it while it loops.
    // Signalling must therefore not need that lock, or the hook would never see the request to
    // exit.
    listener.onSyncFinished = [&] {
        inside = true;
        while (! manager.getSyncThread().threadShouldExit())
            juce::Thread::sleep (1);
    };
    manager.setListener (&listener);
    manager.startSync();
    while (! inside)
        juce::Thread::sleep (1);

    manager.signalThreadsToExit();
    // The web worker was not started in this test, yet it is marked as well: the signal goes to
    // both workers whether they run or not.
    EXPECT_TRUE (manager.getWebAccess().threadShouldExit());
    EXPECT_TRUE (manager.getSyncThread().waitForThreadToExit (10000));
    // The listener is taken off because its hook would block the next sync until that one was
    // asked to exit too. It is done after the thread has ended, when no listener call is in
    // progress.
    manager.setListener (nullptr);

    // A new sync starts again after a cancel.
    manager.startSync();
    EXPECT_TRUE (manager.getSyncThread().waitForThreadToExit (10000));
    vn::test::wipeStore();
}
} // namespace
