#include "core/Mouse.h"
#include "core/Settings.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <unistd.h>

#include <thread>

namespace
{
TEST (Settings, LiveUnderDotConfigInTheHomeFolderWhateverXdgConfigHomeSays)
{
    // JUCE takes the folder from HOME alone; XDG_CONFIG_HOME in the environment is never read.
    const auto home = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    ASSERT_TRUE (home.isDirectory());
    const auto expected = home.getChildFile (".config/Vantorel/Polyra2/settings.xml");
    const juce::String elsewhere = home.getChildFile ("elsewhere").getFullPathName();
    const char* const saved = std::getenv ("XDG_CONFIG_HOME");
    const std::string kept = saved != nullptr ? saved : "";
    for (const char* xdg : { static_cast<const char*> (nullptr), elsewhere.toRawUTF8() })
    {
        if (xdg == nullptr)
            unsetenv ("XDG_CONFIG_HOME");
        else
            setenv ("XDG_CONFIG_HOME", xdg, 1);
        EXPECT_EQ (vn::getSettingsFile(), expected) << (xdg == nullptr ? "unset" : xdg);
    }
    if (saved != nullptr)
        setenv ("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv ("XDG_CONFIG_HOME");
}

TEST (Settings, AMissingValueReadsEmptyAndWrittenValuesReadBack)
{
    EXPECT_EQ (vn::getSetting ("Never Written"), juce::String());
    vn::setSetting ("Polyphony", "24");
    // The name mixes a two-byte UTF-8 character with characters that XML must escape, so both
    // encoding and escaping have to survive the round trip.
    vn::setSetting ("Username", juce::String::fromUTF8 ("Zo\xc3\xab <\"&'>"));
    EXPECT_EQ (vn::getSetting ("Polyphony"), "24");
    EXPECT_EQ (vn::getSetting ("Username"), juce::String::fromUTF8 ("Zo\xc3\xab <\"&'>"));
    vn::setSetting ("Polyphony", "8");
    EXPECT_EQ (vn::getSetting ("Polyphony"), "8");
    EXPECT_EQ (vn::getSetting ("Username"), juce::String::fromUTF8 ("Zo\xc3\xab <\"&'>"));
    EXPECT_EQ (vn::getSetting ("polyphony"), juce::String());
}

TEST (Settings, AnUnreadableFileReadsAsNoValues)
{
    vn::getSettingsFile().replaceWithText ("not xml at all");
    EXPECT_EQ (vn::getSetting ("Polyphony"), juce::String());
    vn::setSetting ("Polyphony", "12");
    EXPECT_EQ (vn::getSetting ("Polyphony"), "12");
}

// Each writer writes its own value over and over and checks what it reads back; at the end
// both last values must be there (a read-modify-write race would lose one of them).
void writeMany (const juce::String& name, int count)
{
    for (int i = 0; i < count; ++i)
    {
        const juce::String v = name + "-" + juce::String (i);
        vn::setSetting (name, v);
        const auto back = vn::getSetting (name);
        if (back != v)
            throw std::runtime_error ("lost or torn value: " + back.toStdString());
    }
}

TEST (Settings, TwoProcessesAndTwoThreadsWritingLoseNoValue)
{
    constexpr int count = 150;
    // The fork comes before the thread is started, because a forked child keeps just the calling
    // thread and could inherit a lock held by another.
    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        try
        {
            writeMany ("Username", count);
        }
        catch (...)
        {
            // _exit ends the child without exit handlers or the remaining tests, so the parent
            // alone reports results.
            _exit (1);
        }
        _exit (0);
    }

    bool threadOk = true;
    std::thread other ([&] {
        try
        {
            writeMany ("Other", count);
        }
        catch (...)
        {
            threadOk = false;
        }
    });
    EXPECT_NO_THROW (writeMany ("Polyphony", count));
    // threadOk is a plain bool, so it may be read after the join but not before.
    other.join();
    EXPECT_TRUE (threadOk);

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

    EXPECT_EQ (vn::getSetting ("Username"), "Username-" + juce::String (count - 1));
    EXPECT_EQ (vn::getSetting ("Polyphony"), "Polyphony-" + juce::String (count - 1));
    EXPECT_EQ (vn::getSetting ("Other"), "Other-" + juce::String (count - 1));
}

TEST (Mouse, HidingTwiceSavesTheCursorOnceAndRestoreShowsIt)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component control;
    control.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    vn::Mouse mouse (control);
    EXPECT_EQ (mouse.getSavedCursor(), nullptr);

    mouse.hideCursor();
    ASSERT_NE (mouse.getSavedCursor(), nullptr);
    EXPECT_TRUE (*mouse.getSavedCursor() == juce::MouseCursor::CrosshairCursor);
    EXPECT_TRUE (control.getMouseCursor() == juce::MouseCursor::NoCursor);

    mouse.hideCursor();
    EXPECT_TRUE (*mouse.getSavedCursor() == juce::MouseCursor::CrosshairCursor);

    // Restoring sets the normal cursor and not the saved crosshair, which stays stored.
    mouse.restoreCursor();
    EXPECT_TRUE (control.getMouseCursor() == juce::MouseCursor::NormalCursor);
    EXPECT_TRUE (*mouse.getSavedCursor() == juce::MouseCursor::CrosshairCursor);
}
} // namespace
