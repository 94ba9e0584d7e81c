// The inline text field: lifted into a window of its own while it has the focus (except under the
// hosts that keep it in place), Escape undoing the edit, an emptied field that may not be empty
// restoring its text. Driven on the desktop with synthetic input under Xvfb.
//
// CTest runs the host case again through links to this program named like those hosts, with
// POLYRA_EXPECT_FIELDS_IN_PLACE set.

#include "controls/ModalTextEditor.h"
#include "support/DesktopInput.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vn;
using namespace vn::test;

namespace
{
// Registered while globals are initialised, which is before main runs the tests. GoogleTest takes
// ownership of the environment and deletes it, so nothing here may.
[[maybe_unused]] auto* const guiEnvironment = testing::AddGlobalTestEnvironment (new GuiEnvironment);

// Only the presence of the variable counts; even an empty value selects the host run.
bool runThroughHostLink()
{
    return std::getenv ("POLYRA_EXPECT_FIELDS_IN_PLACE") != nullptr;
}

// A window with a row (the field's owner) holding the field, beside an empty area.
struct FieldFixture
{
    // The field is given its owner row at construction, apart from being added to it as a child.
    explicit FieldFixture (bool allowEmpty) : field (&row, allowEmpty)
    {
        window.setBounds (40, 40, 400, 200);
        row.setBounds (20, 30, 300, 40);
        field.setBounds (10, 10, 150, 18);
        field.setText ("Warm Pad", false);
        row.addAndMakeVisible (field);
        window.addAndMakeVisible (row);
        window.addToDesktop (0);
        window.setVisible (true);
        pump (50);
    }

    ~FieldFixture()
    {
        // A test can end while the field is still lifted, for instance after a failed assertion,
        // so it is taken off the desktop here before the window goes.
        if (field.isOnDesktop())
            field.removeFromDesktop();
        window.removeFromDesktop();
    }

    void startEditing()
    {
        clickAt (field, { 5, 5 });
        pump (30);
    }

    // A click on the row beside the field takes the focus to the row.
    void clickBeside()
    {
        // The field covers x from 10 to 160 in the row, so 250 lies beside it but still within the
        // row's width of 300.
        clickAt (row, { 250, 20 });
        pump (30);
    }

    juce::Component window;
    // Declared before the field, which holds on to it as its owner, so that it is destroyed after
    // the field.
    juce::Component row;
    ModalTextEditor field;
};

TEST (ModalTextEditorTest, HostNamesThatKeepFieldsInPlace)
{
    // The match ignores case and accepts the word anywhere in the name, as in "MySonarX3". It must
    // be unbroken, so "SON AR" fails, and "Bitwig Studio" shares only its first letters with
    // "bitbridge".
    const std::pair<const char*, bool> cases[] = {
        { "SONAR.exe", true }, { "sonar-host", true }, { "MySonarX3", true }, { "BitBridge64", true },
        { "bitbridge", true }, { "ModalTextEditorTests", false }, { "Bitwig Studio", false }, { "SON AR", false },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (ModalTextEditor::hostKeepsFieldsInPlace (name), expected) << name;
}

TEST (ModalTextEditorTest, LiftedOntoTheDesktopWhileItHasTheFocus)
{
    if (runThroughHostLink())
        GTEST_SKIP() << "run through a host link";
    FieldFixture f (false);
    ASSERT_FALSE (f.field.staysInPlace());
    // Taken before editing starts, to show that the field stays at the same place on screen when
    // it loses its parent and becomes a window.
    const auto screenBounds = f.field.getScreenBounds();

    f.startEditing();
    EXPECT_TRUE (f.field.hasKeyboardFocus (false));
    EXPECT_TRUE (f.field.isOnDesktop());
    EXPECT_EQ (f.field.getParentComponent(), nullptr);
    EXPECT_EQ (f.field.getScreenBounds(), screenBounds);
    EXPECT_EQ (f.field.findColour (juce::TextEditor::textColourId), juce::Colour (0xff000078));

    f.field.moveCaretToEnd();
    typeText (" 2");
    EXPECT_EQ (f.field.getText(), "Warm Pad 2");

    f.clickBeside();
    EXPECT_FALSE (f.field.hasKeyboardFocus (false));
    EXPECT_FALSE (f.field.isOnDesktop());
    EXPECT_EQ (f.field.getParentComponent(), &f.row);
    // Bounds are relative to the parent again here, so they must equal those the fixture set, not
    // the screen position used while lifted.
    EXPECT_EQ (f.field.getBounds(), juce::Rectangle<int> (10, 10, 150, 18));
    EXPECT_EQ (f.field.findColour (juce::TextEditor::textColourId), juce::Colour (0xff000000));
    EXPECT_EQ (f.field.getText(), "Warm Pad 2");
}

TEST (ModalTextEditorTest, ColoursSetByTheOwnerAreTheOnesShown)
{
    if (runThroughHostLink())
        GTEST_SKIP() << "run through a host link";
    FieldFixture f (false);
    f.field.setColour (juce::TextEditor::textColourId, juce::Colour (0xffd2d2d2));
    f.field.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffec7811));
    f.startEditing();
    // While the field is lifted its text is drawn in the owner's highlight colour; the owner's
    // text colour has to come back once the focus leaves.
    EXPECT_EQ (f.field.findColour (juce::TextEditor::textColourId), juce::Colour (0xffec7811));
    f.clickBeside();
    EXPECT_EQ (f.field.findColour (juce::TextEditor::textColourId), juce::Colour (0xffd2d2d2));
}

TEST (ModalTextEditorTest, EscapeRestoresTheTextItHadWhenEditingBegan)
{
    FieldFixture f (true);
    f.startEditing();
    f.field.selectAll();
    typeText ("Cold Lead");
    EXPECT_EQ (f.field.getText(), "Cold Lead");
    pressKey (juce::KeyPress (juce::KeyPress::escapeKey));
    // The text is waited for, not read at once, because the restoring may happen only after the
    // key press has been handled.
    ASSERT_TRUE (runUntil ([&] { return f.field.getText() == "Warm Pad"; }));
    EXPECT_FALSE (f.field.isOnDesktop());
    EXPECT_EQ (f.field.getParentComponent(), &f.row);
}

TEST (ModalTextEditorTest, ReturnKeepsTheEditAndPutsTheFieldBack)
{
    FieldFixture f (false);
    f.startEditing();
    f.field.selectAll();
    // The surrounding spaces are typed on purpose: getText must leave them out, while the single
    // space inside the name stays.
    typeText ("  Cold Lead ");
    pressKey (juce::KeyPress (juce::KeyPress::returnKey));
    pump (60);
    EXPECT_FALSE (f.field.isOnDesktop());
    EXPECT_EQ (f.field.getParentComponent(), &f.row);
    EXPECT_EQ (f.field.getText(), "Cold Lead") << "read trimmed";
}

TEST (ModalTextEditorTest, AnEmptiedFieldRestoresItsTextUnlessEmptyIsAllowed)
{
    for (const bool allowEmpty : { false, true })
    {
        SCOPED_TRACE (allowEmpty ? "empty allowed" : "empty not allowed");
        FieldFixture f (allowEmpty);
        f.startEditing();
        f.field.selectAll();
        // Three spaces count as empty, because the text is read trimmed. The field then goes back
        // to "Warm Pad" if it may not be empty, and otherwise reads as an empty string.
        typeText ("   ");
        f.clickBeside();
        pump (60);
        EXPECT_EQ (f.field.getText(), allowEmpty ? "" : "Warm Pad");
    }
}

// The counterpart of the lifting test, which is skipped in this run. The field takes the focus and
// accepts typing as usual, but keeps the row as its parent throughout, and the edit survives
// losing the focus.
TEST (ModalTextEditorHostTest, NeverLeavesItsWindowUnderTheNamedHosts)
{
    if (! runThroughHostLink())
        GTEST_SKIP() << "only run through a link named like such a host";
    FieldFixture f (false);
    EXPECT_TRUE (f.field.staysInPlace());
    f.startEditing();
    EXPECT_TRUE (f.field.hasKeyboardFocus (false));
    EXPECT_FALSE (f.field.isOnDesktop());
    EXPECT_EQ (f.field.getParentComponent(), &f.row);
    f.field.selectAll();
    typeText ("Bass");
    f.clickBeside();
    EXPECT_FALSE (f.field.isOnDesktop());
    EXPECT_EQ (f.field.getText(), "Bass");
}
} // namespace
