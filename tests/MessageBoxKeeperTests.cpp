// Message boxes posted on the processor side while no editor is open are kept and shown, all
// together, by the next editor.

#include "core/EventDispatcher.h"
#include "core/EventIds.h"
#include "core/EventPoster.h"
#include "core/MessageBoxKeeper.h"
#include "support/DesktopInput.h"

#include <gtest/gtest.h>

using namespace vn;

namespace
{
// Two linked dispatchers stand in for the processor and the editor. The keeper and the poster both
// work on the processor side, while the capture listens for message box texts on the editor side,
// so a text reaches it only after the sides are joined and the queue is run.
struct Sides
{
    Sides()
    {
        poster.setDispatcher (&processorSide);
        editorSide.addResponder (&shown, stringEventType, eventids::messageBoxText);
    }

    void openEditor()
    {
        processorSide.setForwardDispatcher (&editorSide);
        editorSide.setForwardDispatcher (&processorSide);
    }

    void closeEditor()
    {
        processorSide.setForwardDispatcher (nullptr);
        editorSide.setForwardDispatcher (nullptr);
    }

    EventDispatcher processorSide { EventDispatcher::immediate };
    EventDispatcher editorSide { EventDispatcher::queued };
    // Built from the address of processorSide, so it has to stay declared after that member.
    MessageBoxKeeper keeper { &processorSide };
    EventPoster poster;
    test::EventCapture shown;
};

TEST (MessageBoxKeeperTest, KeepsTheLastFewWhileNoEditorIsOpen)
{
    Sides s;
    for (int i = 1; i <= 6; ++i)
        s.poster.postStringEvent (eventids::messageBoxText, "Error\nProblem " + juce::String (i));
    EXPECT_EQ (s.keeper.getNumKept(), MessageBoxKeeper::capacity);

    s.openEditor();
    s.keeper.postKept();
    // The editor side is a queued dispatcher, so nothing reaches the capture until its timer
    // callback runs. The test calls it by hand instead of waiting for a timer.
    s.editorSide.timerCallback();
    ASSERT_EQ (s.shown.entries.size(), 1u);
    // Six boxes were posted and the oldest two dropped out, leaving 3 to 6. They share the title
    // line "Error", which is therefore written once, with a blank line between the bodies.
    EXPECT_EQ (s.shown.entries[0].text, "Error\nProblem 3\n\nProblem 4\n\nProblem 5\n\nProblem 6");
    EXPECT_EQ (s.keeper.getNumKept(), 0);

    // With the editor open a box goes straight to it and is not kept for the next one.
    s.poster.postStringEvent (eventids::messageBoxText, "Note\nSaved.");
    s.editorSide.timerCallback();
    EXPECT_EQ (s.shown.entries.size(), 2u);
    EXPECT_EQ (s.keeper.getNumKept(), 0);

    s.closeEditor();
    s.openEditor();
    s.keeper.postKept();
    s.editorSide.timerCallback();
    EXPECT_EQ (s.shown.entries.size(), 2u) << "nothing kept, nothing shown";
}

TEST (MessageBoxKeeperTest, KeptTextsShareOneBox)
{
    // The first line of each text is its title. A later text with the same title adds only its
    // body, while one with a different title keeps it. A single text comes back unchanged, and a
    // trailing newline before a join does not lead to a second blank line.
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "Can't Open Database\nThe file is damaged.\n" }, "Can't Open Database\nThe file is damaged.\n" },
        { { "SQL Error\nno such table", "SQL Error\ndisk I/O error" }, "SQL Error\nno such table\n\ndisk I/O error" },
        { { "Can't Open Database\nRead-only.\n", "SQL Error\nattempt to write" },
          "Can't Open Database\nRead-only.\n\nSQL Error\nattempt to write" },
    };
    for (const auto& [texts, combined] : cases)
        EXPECT_EQ (MessageBoxKeeper::combine (texts), juce::String (combined)) << texts.joinIntoString ("|");
}
} // namespace
