// The details panel and profile pictures on a temporary store: what the panel shows for a preset
// and its author's profile, the link addresses (no stored text reaches them unencoded), the
// pictures read by hash (damaged data never reaches the PNG reader) and the preparation of a
// chosen picture: cropped, scaled, stored once under its hash.
#include "controls/ButtonControl.h"
#include "controls/ImagePanel.h"
#include "controls/Label.h"
#include "controls/ScrollableText.h"
#include "controls/Button.h"
#include "controls/ModalTextEditor.h"
#include "core/EventIds.h"
#include "core/UrlLauncher.h"
#include "editor/PresetDetails.h"
#include "editor/ProfileDialog.h"
#include "editor/ProfileImage.h"
#include "editor/ProfileLinks.h"
#include "editor/ProfilePicture.h"
#include "editor/Rating.h"
#include "presets/Files.h"
#include "presets/Hashes.h"
#include "presets/Preset.h"
#include "presets/StoreWriter.h"
#include "PresetTestSupport.h"
#include "support/BrowserTestEditor.h"
#include "support/DesktopInput.h"

#include <gtest/gtest.h>

using namespace vn;
using namespace vn::test;

namespace
{
// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership of the object, and the pointer itself is not used again.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

// A picture whose left and right parts are red and whose middle, of the given width, is blue.
juce::Image banded (int w, int h, int middle)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::red);
    g.setColour (juce::Colours::blue);
    // A middle as wide as the picture makes it blue all over. For 200 x 100 with a middle of 100,
    // blue covers the columns 50 to 149.
    g.fillRect ((w - middle) / 2, 0, middle, h);
    return image;
}

// The tests compare pictures by these bytes and by their hash, which relies on the encoder giving
// equal output for equal pixels.
juce::MemoryBlock pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

struct StoreTest : testing::Test
{
    // Members are built before this body runs, so files and store exist already when the folder is
    // wiped.
    StoreTest() { wipeStore(); }
    ~StoreTest() override { wipeStore(); }
    Files files;
    StoreWriter store;
};

TEST_F (StoreTest, ChosenPicturesAreCroppedToTheCentredSquareAndScaledTo80)
{
    // Wide, tall, exact and too small. The 80 x 80 picture needs no scaling and must come back
    // pixel for pixel.
    const struct { int w, h; bool scaled; } cases[] = { { 200, 100, true }, { 100, 200, true }, { 80, 80, false }, { 40, 40, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        // The blue middle is the centred square of a wide picture; a tall one is blue across.
        const auto source = banded (c.w, c.h, juce::jmin (c.w, c.h));
        const auto square = squareProfilePicture (source);
        ASSERT_EQ (square.getWidth(), 80);
        ASSERT_EQ (square.getHeight(), 80);
        // The points lie close to the edges, where a crop that is off centre or too wide would
        // show red. The limits below leave room for blending while scaling.
        for (const auto& p : { juce::Point<int> (1, 1), juce::Point<int> (78, 40), juce::Point<int> (40, 78) })
        {
            const auto colour = square.getPixelAt (p.x, p.y);
            EXPECT_GT (colour.getBlue(), 200) << p.toString();
            EXPECT_LT (colour.getRed(), 60) << p.toString();
        }
        if (! c.scaled)
            EXPECT_EQ (pngBytes (square), pngBytes (source));
    }
    EXPECT_FALSE (squareProfilePicture ({}).isValid());
}

TEST_F (StoreTest, APictureIsStoredOnceUnderItsHash)
{
    const auto square = squareProfilePicture (banded (200, 100, 100));
    const auto hash = storeProfilePicture (store, square);
    const auto bytes = pngBytes (square);
    EXPECT_EQ (hash, pictureHash (bytes.getData(), bytes.getSize()));
    const juce::File file (files.getPathForHash (hash));
    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored));
    EXPECT_EQ (stored, bytes);

    // An old date makes a second write visible: storing the same picture again must find the file
    // and leave it alone.
    file.setLastModificationTime (juce::Time (2020, 0, 1, 0, 0));
    EXPECT_EQ (storeProfilePicture (store, square), hash);
    EXPECT_EQ (file.getLastModificationTime(), juce::Time (2020, 0, 1, 0, 0));
    EXPECT_EQ (filesBelow (storeRoot()).size(), 1);
}

TEST_F (StoreTest, AStoreFileThatCannotBeWrittenGivesNoHashAndLeavesNoFile)
{
    // A text that is not empty to begin with, so the empty result below must come from the call.
    juce::String hash = "unset";
    {
        // The limit is bound to this block, so the checks after it run without it.
        const FileSizeLimit full (64);  // as on a full disk
        hash = storeProfilePicture (store, squareProfilePicture (banded (80, 80, 20)));
    }
    EXPECT_TRUE (hash.isEmpty());
    EXPECT_TRUE (filesBelow (storeRoot()).isEmpty());
}

TEST_F (StoreTest, ProfileImageShowsTheStoredPictureOrTheDefault)
{
    BrowserEditorFixture f;
    ProfileImage image (f.editor.get());
    EXPECT_TRUE (image.showsDefaultPicture());
    EXPECT_EQ (image.getBounds().getWidth(), 80);

    const auto stored = storeProfilePicture (store, squareProfilePicture (banded (80, 80, 80)));
    // A damaged PNG: a valid signature and header, then garbage.
    auto damaged = pngBytes (banded (80, 80, 10));
    // The PNG signature and header take 8 + 25 = 33 bytes, so changes from byte 40 on leave both
    // of them whole.
    for (size_t i = 40; i < damaged.getSize(); ++i)
        damaged[i] = static_cast<char> (i * 7);
    // The damaged file is stored under the hash of its own bytes. Name and content agree, so the
    // fallback to the default must come from the content.
    const auto damagedHash = pictureHash (damaged.getData(), damaged.getSize());
    const juce::File damagedFile (files.getPathForHash (damagedHash));
    damagedFile.getParentDirectory().createDirectory();
    damagedFile.replaceWithData (damaged.getData(), damaged.getSize());
    const auto textHash = md5Hex ("not a picture");
    juce::File (files.getPathForHash (textHash)).getParentDirectory().createDirectory();
    juce::File (files.getPathForHash (textHash)).replaceWithText ("not a picture");

    // The stored picture comes first, so each later case must also drop the picture shown before
    // it. The last two are no hashes at all.
    const struct { juce::String hash; bool isDefault; } cases[] = {
        { stored, false }, { damagedHash, true }, { textHash, true }, { md5Hex ("missing"), true },
        { "../../etc/passwd", true }, { "", true },
    };
    for (const auto& c : cases)
    {
        image.setImageHash (c.hash);
        EXPECT_EQ (image.showsDefaultPicture(), c.isDefault) << c.hash;
        // The hash is kept as it was given, even while the default picture stands in for it.
        EXPECT_EQ (image.getImageHash(), c.hash);
        EXPECT_EQ (image.getPicture().getWidth(), 80);
    }
    image.setImageHash (stored);
    EXPECT_EQ (image.getPicture().getPixelAt (40, 40), juce::Colours::blue);
}

TEST (ProfileLinks, AddressesKeepOnlyUrlSafeCharacters)
{
    // The link number picks the start of the address: 0 adds just the scheme, 1 to 3 a site.
    // Letters, digits and the characters - _ . / stay; others become percent codes of their UTF-8
    // bytes, so é turns into %C3%A9.
    const struct { int link; const char* stored; const char* address; } cases[] = {
        { 0, "www.example.org/my-page_1", "http://www.example.org/my-page_1" },
        { 0, "my site", "http://my%20site" },
        { 1, "mara", "http://soundcloud.com/mara" },
        { 2, "mara.k", "http://www.facebook.com/mara.k" },
        { 3, "x\"; $(touch /tmp/p) `id` 'a'&b|c", "http://twitter.com/x%22%3B%20%24%28touch%20/tmp/p%29%20%60id%60%20%27a%27%26b%7Cc" },
        { 0, "caf\xc3\xa9", "http://caf%C3%A9" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (profileLinkAddress (c.link, juce::String::fromUTF8 (c.stored)), juce::String (c.address)) << c.stored;
}

struct DetailsTest : testing::Test
{
    DetailsTest()
    {
        // The fixture never deletes the panel; it is handed to the editor with addPage.
        details = new PresetDetails (f.editor.get());
        details->setTopLeftPosition (650, 300);
        f.editor->addPage (details);
        // Replaces the panel's own opener, so a click records the address and starts no program.
        details->setLinkOpener ([this] (const juce::String& url) { opened.add (url); });
        pump (20);
    }

    BrowserEditorFixture f;
    PresetDetails* details = nullptr;
    juce::StringArray opened;
    Preset preset { "aa11", "", "Warm Pad", "Mara", "2024-05-01", 5, 2, 3.5f, 0, true, 12, false };
};

TEST_F (DetailsTest, ShowsThePresetAndItsAuthorsProfile)
{
    // After the preset come the teaser, the picture hash and the four links in order, here the
    // second and the fourth. Stored apostrophes are doubled, once or twice over, and both forms
    // show as a single one.
    details->setDetails (&preset, "It''s my ''''pad''''", "", "", "mara", "", "mara_k");
    EXPECT_TRUE (details->isVisible());
    EXPECT_EQ (details->getNameLabel().getText(), "Warm Pad");
    EXPECT_EQ (details->getAuthorLabel().getText(), "Mara");
    EXPECT_EQ (details->getDateLabel().getText(), "2024-05-01");
    EXPECT_EQ (details->getTagLabel().getText(), tagDisplayName (5));
    EXPECT_FLOAT_EQ (details->getRatingCommunity().getRating(), 3.5f);
    EXPECT_EQ (details->getTeaserText().getText(), "It's my 'pad'");
    EXPECT_TRUE (details->getProfileImage().showsDefaultPicture());

    // For each link either the button or its off image is visible, never both. Just a present link
    // gets its address as help text.
    const struct { bool present; const char* help; } links[] = {
        { false, "" }, { true, "http://soundcloud.com/mara" }, { false, "" }, { true, "http://twitter.com/mara_k" } };
    for (int link = 0; link < numProfileLinks; ++link)
    {
        EXPECT_EQ (details->getLinkButton (link).isVisible(), links[link].present) << link;
        EXPECT_EQ (details->getLinkOffImage (link).isVisible(), ! links[link].present) << link;
        EXPECT_EQ (details->getLinkButton (link).getBounds(), juce::Rectangle<int> (88 + 21 * link, 49, 18, 16));
        if (links[link].present)
            EXPECT_EQ (details->getLinkButton (link).getHelpText(), juce::String (links[link].help));
    }
    // Six apostrophes fold to two, not to one: a run is shortened, not removed.
    EXPECT_EQ (juce::String (PresetDetails::foldApostrophes ("''''''")), "''");

    details->setDetails (nullptr, {}, {}, {}, {}, {}, {});
    EXPECT_FALSE (details->isVisible());
}

TEST_F (DetailsTest, ALinkButtonOpensItsEncodedAddress)
{
    details->setDetails (&preset, {}, {}, "evil.org/\"$(rm -rf ~)\"", {}, {}, {});
    pump (20);
    clickCentre (details->getLinkButton (0));
    ASSERT_EQ (opened.size(), 1);
    EXPECT_EQ (opened[0], "http://evil.org/%22%24%28rm%20-rf%20%7E%29%22");
    // The off image takes the place of a missing link's button, and a click on it must not add an
    // address.
    clickCentre (details->getLinkOffImage (1));
    EXPECT_EQ (opened.size(), 1);
}
// The panel's own opener: what a click on a link would start, recorded instead of started.
struct LaunchedLinkTest : testing::Test
{
    LaunchedLinkTest()
    {
        // The starter is shared by the whole process. Returning true reports a successful start,
        // and no program runs.
        UrlLauncher::setStarter ([this] (const juce::StringArray& command) {
            started.push_back (command);
            return true;
        });
        details = new PresetDetails (f.editor.get());
        details->setTopLeftPosition (650, 300);
        f.editor->addPage (details);
        pump (20);
    }
    // The starter holds this fixture's address, so it must be taken back before the fixture goes.
    ~LaunchedLinkTest() override { UrlLauncher::setStarter (nullptr); }

    BrowserEditorFixture f;
    PresetDetails* details = nullptr;
    std::vector<juce::StringArray> started;
    Preset preset { "aa11", "", "Warm Pad", "Mara", "2024-05-01", 5, 2, 3.5f, 0, true, 12, false };
};

TEST_F (LaunchedLinkTest, AHostileLinkTextStartsOnlyTheOpenerWithAnEncodedWebAddress)
{
    // Quotes, command syntax, line breaks, other schemes, an option, text that is already encoded
    // and characters outside ASCII. "%2e" has to survive as typed, so its percent sign must itself
    // be encoded.
    const char* const hostile[] = {
        "a\"b'c",
        "x; touch /tmp/pwned",
        "$(touch /tmp/pwned)",
        "`id`",
        "my site\nsecond line\r",
        "a&b|c>d<e",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "--help",
        "%2e%2e/..\\~",
        "caf\xc3\xa9 \xe2\x80\xae",
    };
    // The percent sign is allowed because it begins each escape.
    const juce::String urlSafe ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./%");
    for (const auto* text : hostile)
        for (int link = 0; link < numProfileLinks; ++link)
        {
            const auto stored = juce::String::fromUTF8 (text);
            SCOPED_TRACE (stored + " as link " + juce::String (link));
            juce::String links[numProfileLinks];
            links[link] = stored;
            details->setDetails (&preset, {}, {}, links[0], links[1], links[2], links[3]);
            pump (10);
            started.clear();
            // Clicks all four places, while just one link is set: the three off images must start
            // nothing. The cast gives both branches a common type.
            for (int other = 0; other < numProfileLinks; ++other)
                clickCentre (other == link ? static_cast<juce::Component&> (details->getLinkButton (other))
                                           : details->getLinkOffImage (other));
            ASSERT_EQ (started.size(), 1u);
            const auto& command = started.front();
            // The command is the program and a single argument, so spaces or separators in the
            // text cannot split it into further arguments.
            ASSERT_EQ (command.size(), 2);
            EXPECT_EQ (command[0], "xdg-open");
            // The fixed start of the address keeps a text such as "--help" from being read as an
            // option and "javascript:" from becoming the scheme.
            const auto base = profileLinkBase (link);
            ASSERT_TRUE (command[1].startsWith (base)) << command[1];
            const auto rest = command[1].substring (base.length());
            EXPECT_TRUE (rest.containsOnly (urlSafe)) << rest;
            // Nothing is lost: decoding gives the stored text back.
            EXPECT_EQ (juce::URL::removeEscapeChars (rest), stored);
        }

    // A missing link starts nothing.
    details->setDetails (&preset, {}, {}, {}, {}, {}, {});
    started.clear();
    for (int link = 0; link < numProfileLinks; ++link)
        clickCentre (details->getLinkOffImage (link));
    EXPECT_TRUE (started.empty());
}

//==============================================================================
// The profile events (133-138) and status texts posted on the editor's side, as "id 'text'".
class ProfileEvents : public EventResponder
{
public:
    explicit ProfileEvents (EventDispatcher* dispatcher)
    {
        setDispatcher (dispatcher);
        registerForEvent (stringEventType, eventids::statusText);
        // The field ids follow one another: the first is the teaser, the second the picture, and
        // the other four are the links, so link 0 has 135 and link 3 has 138.
        for (int i = 0; i < eventids::numProfileFields; ++i)
            registerForEvent (stringEventType, eventids::profileFieldChanged + i);
    }
    void handleEvent (const Event& e) override
    {
        // The cast holds because the constructor registers for string events and no other type.
        log.push_back (std::to_string (e.id) + " '" + static_cast<const StringEvent&> (e).text.toStdString() + "'");
    }
    std::vector<std::string> log;
};

struct ProfileDialogTest : StoreTest
{
    ProfileDialogTest()
    {
        dialog = new ProfileDialog (f.editor.get(), 975, 728);
        f.editor->addOverlay (dialog);
        events = std::make_unique<ProfileEvents> (f.editor->getEventDispatcher());
        // The picture must be in the store before fill names it, otherwise the dialog would show
        // the default.
        stored = storeProfilePicture (store, squareProfilePicture (banded (80, 80, 40)));
        dialog->fill ("Hi there", stored, "mara.org", "", "marak", "");
        dialog->setVisible (true);
        pump (20);
    }
    // The responder is registered with the editor's dispatcher, so it goes before the editor does.
    ~ProfileDialogTest() override { events.reset(); }

    // Presses OK, delivers the waiting events and returns the log, leaving it empty for the next
    // round. OK hides the dialog, so a test has to fill and show it again before another press.
    std::vector<std::string> pressOk()
    {
        clickCentre (dialog->getOkButton());
        f.editor->deliverEvents();
        return std::exchange (events->log, {});
    }

    // The file name is fixed, so a second call overwrites the first picture. The test that asks
    // for the file deletes it.
    juce::File pictureFile (const juce::Image& image)
    {
        const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("chosen.png");
        file.replaceWithData (pngBytes (image).getData(), pngBytes (image).getSize());
        return file;
    }

    BrowserEditorFixture f;
    ProfileDialog* dialog = nullptr;
    std::unique_ptr<ProfileEvents> events;
    juce::String stored;
};

using Posted = std::vector<std::string>;

TEST_F (ProfileDialogTest, OkPostsOnlyTheChangedFieldsAndHides)
{
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, 975, 728));
    EXPECT_EQ (dialog->getOkButton().getPosition(), juce::Point<int> (187 + 420, 172 + 350));
    EXPECT_EQ (pressOk(), Posted {});
    EXPECT_FALSE (dialog->isVisible());

    // fill sets the values that OK compares with, so each round starts without changes.
    dialog->fill ("Hi there", stored, "mara.org", "", "marak", "");
    dialog->setVisible (true);
    dialog->getLinkEditor (0).setText ("mara.net", false);
    EXPECT_EQ (pressOk(), Posted { "135 'mara.net'" });

    dialog->fill ("Hi there", stored, "mara.org", "", "marak", "");
    dialog->setVisible (true);
    clickCentre (dialog->getDeleteImageButton());
    dialog->getTeaserEditor().setText ("New", false);
    dialog->getLinkEditor (3).setText ("mk", false);
    // The events come in the order of their ids, whatever order the fields were changed in. A
    // deleted picture is posted as an empty hash.
    EXPECT_EQ (pressOk(), (Posted { "133 'New'", "134 ''", "138 'mk'" }));

    dialog->fill ("Hi there", stored, "mara.org", "", "marak", "");
    dialog->setVisible (true);
    dialog->getLinkEditor (1).setText ("x", false);
    clickCentre (dialog->getCancelButton());
    // Events wait until they are delivered; without this call the empty log would prove nothing.
    f.editor->deliverEvents();
    EXPECT_TRUE (events->log.empty());
    EXPECT_FALSE (dialog->isVisible());
}

TEST_F (ProfileDialogTest, AnAddedImageIsStoredAndPostedByItsHash)
{
    const auto file = pictureFile (banded (200, 100, 100));
    // The picture is cropped, stored and shown right away, but its hash is posted by OK and not
    // before.
    ASSERT_TRUE (dialog->addImageFromFile (file));
    const auto expected = squareProfilePicture (banded (200, 100, 100));
    const auto bytes = pngBytes (expected);
    const auto hash = pictureHash (bytes.getData(), bytes.getSize());
    EXPECT_EQ (dialog->getProfileImage().getImageHash(), hash);
    EXPECT_FALSE (dialog->getProfileImage().showsDefaultPicture());
    EXPECT_EQ (pressOk(), Posted { "134 '" + hash.toStdString() + "'" });

    // Not an image, or a damaged PNG: nothing changes.
    dialog->fill ("Hi there", stored, "mara.org", "", "marak", "");
    file.replaceWithText ("no picture");
    EXPECT_FALSE (dialog->addImageFromFile (file));
    auto damaged = pngBytes (banded (90, 90, 10));
    // The signature and header stay whole, so the file still looks like a PNG and fails just when
    // its data is read.
    for (size_t i = 50; i < damaged.getSize(); ++i)
        damaged[i] = 0x55;
    file.replaceWithData (damaged.getData(), damaged.getSize());
    EXPECT_FALSE (dialog->addImageFromFile (file));
    EXPECT_EQ (dialog->getProfileImage().getImageHash(), stored);
    file.deleteFile();
}

TEST_F (ProfileDialogTest, APictureThatCannotBeStoredKeepsThePreviousOne)
{
    const auto file = pictureFile (banded (40, 40, 10));
    {
        const FileSizeLimit full (64);
        EXPECT_FALSE (dialog->addImageFromFile (file));
    }
    EXPECT_EQ (dialog->getProfileImage().getImageHash(), stored);
    EXPECT_FALSE (dialog->getProfileImage().showsDefaultPicture());
    // The message waited since the failed attempt and is delivered with this press. No 134
    // follows, because the hash is still the one from fill.
    EXPECT_EQ (pressOk(), Posted { "1 'Unable to store the profile image.'" });
    file.deleteFile();
}

TEST_F (ProfileDialogTest, FieldsTakeTheirLengthsAndCharacterSets)
{
    // The teaser keeps 160 characters and drops # < and >, but not quotes or semicolons. A link
    // keeps 40 characters and loses $, brackets and quotes, while dots, slashes and spaces stay.
    const struct { ModalTextEditor* field; juce::String typed; juce::String kept; } cases[] = {
        { &dialog->getTeaserEditor(), juce::String::repeatedString ("ab", 90), juce::String::repeatedString ("ab", 80) },
        { &dialog->getTeaserEditor(), "It's \"fine\"; <b>#1</b>", "It's \"fine\"; b1/b" },
        { &dialog->getLinkEditor (0), juce::String::repeatedString ("x", 45), juce::String::repeatedString ("x", 40) },
        { &dialog->getLinkEditor (2), "a.b/c d$(e)\"", "a.b/c de" },
    };
    for (const auto& c : cases)
    {
        c.field->setText ({}, false);
        clickAt (*c.field, { 5, 5 });
        pump (30);
        // Typed keys go to the component with the focus, so without it the text would land
        // elsewhere and the comparison would mislead.
        ASSERT_TRUE (c.field->hasKeyboardFocus (false));
        typeText (c.typed);
        // The qualified call reads the text as the base editor holds it, past any override in
        // ModalTextEditor.
        EXPECT_EQ (c.field->juce::TextEditor::getText(), c.kept);
        // Takes the focus away, so the next round has to gain it by its own click, also when the
        // same field comes twice.
        dialog->grabKeyboardFocus();
        pump (30);
    }
}
} // namespace
