// The browser launcher: the address reaches the opener as one argument, untouched by any shell.
#include "core/UrlLauncher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
// A stand-in opener that writes its arguments, one a line, beside itself.
struct RecordingOpener
{
    // Beside the build, as the temporary folder may not allow running programs.
    juce::File folder = juce::File (POLYRA_BINARY_DIR).getChildFile ("url-launcher-test").getNonexistentSibling();
    // The script plays the opener and record collects what it was handed. Nothing here writes
    // marker: it appears if a shell somewhere runs the touch command hidden in an address.
    juce::File script, record, marker;

    RecordingOpener()
    {
        folder.createDirectory();
        script = folder.getChildFile ("opener");
        record = folder.getChildFile ("args");
        marker = folder.getChildFile ("expanded");
        // The quoted "$@" keeps an argument with spaces whole, so "a b" gives one line, while an
        // address split on the way would give two. The script appends to record, so a test that
        // opens several addresses has to delete it between them. The fixed "\n" line ending keeps
        // a carriage return out of the interpreter line.
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + record.getFullPathName()
                                + "'; done\n",
                                false, false, "\n");
        script.setExecutePermission (true);
    }
    ~RecordingOpener() { folder.deleteRecursively(); }

    // The opener runs as a process of its own, so its output is polled for, up to 200 times 10 ms
    // or about two seconds. The extra 20 ms covers the gap between the shell creating the file and
    // printf filling it. If nothing arrives, the comparison in the caller fails.
    juce::String waitForRecord()
    {
        for (int i = 0; i < 200 && ! record.existsAsFile(); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        return record.loadFileAsString();
    }
};

TEST (UrlLauncher, TheAddressIsOneArgumentAndNothingInItIsExpanded)
{
    RecordingOpener opener;
    const auto touch = "touch " + opener.marker.getFullPathName();
    // The substitution, the backticks and the semicolon would each create marker if a shell read
    // them. The last address holds a space and both kinds of quote, which would split or unbalance
    // a command line.
    const juce::String cases[] = {
        "https://example.org/web_app.py?page_name=update&product=polyra&version=2.1.2",
        "https://example.org/$(" + touch + ")",
        "https://example.org/`" + touch + "`;" + touch,
        "http://example.org/a b'c\"d",
    };
    ASSERT_TRUE (opener.script.existsAsFile()) << opener.script.getFullPathName();
    for (const auto& address : cases)
    {
        SCOPED_TRACE (address);
        // Without this the wait would end at once on the previous address's record, and the new
        // line would be appended to the old one.
        opener.record.deleteFile();
        ASSERT_TRUE (vn::UrlLauncher (opener.script.getFullPathName()).open (address));
        EXPECT_EQ (opener.waitForRecord(), address + "\n");
        EXPECT_FALSE (opener.marker.exists());
    }
}

TEST (UrlLauncher, OnlyWebAddressesAndStartableOpenersAreAccepted)
{
    RecordingOpener opener;
    for (const char* address : { "file:///etc/passwd", "-v", "javascript:alert(1)", "" })
        EXPECT_FALSE (vn::UrlLauncher (opener.script.getFullPathName()).open (address)) << address;
    EXPECT_FALSE (opener.record.exists());
    EXPECT_FALSE (vn::UrlLauncher (opener.folder.getChildFile ("missing").getFullPathName()).open ("https://example.org"));
}
TEST (UrlLauncher, AGivenStarterGetsTheCommandInsteadOfAProgramStarting)
{
    // The starter holds a reference to this vector and outlives the call that sets it, so it is
    // taken out again below before the vector goes.
    std::vector<juce::StringArray> started;
    vn::UrlLauncher::setStarter ([&started] (const juce::StringArray& command) {
        started.push_back (command);
        // With false as the answer, open returns false for accepted addresses too. What tells
        // accepted from refused is whether a command was recorded.
        return false;
    });
    const struct { const char* address; bool accepted; } cases[] = {
        { "https://example.org/a b;$(x)", true }, { "HTTP://example.org", true },
        { "javascript:alert(1)", false }, { "file:///etc/passwd", false }, { "-v", false }, { " http://x", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        started.clear();
        const auto command = vn::UrlLauncher().commandFor (c.address);
        // An accepted address stands unchanged as the second element, with its spaces and capitals
        // kept; a refused one gives an empty array.
        EXPECT_EQ (command, c.accepted ? juce::StringArray ("xdg-open", c.address) : juce::StringArray());
        EXPECT_FALSE (vn::UrlLauncher().open (c.address));  // the starter's answer, or refused
        EXPECT_EQ (started, c.accepted ? std::vector<juce::StringArray> { command } : std::vector<juce::StringArray> {});
    }
    // From here programs are started for real again. The last case above was refused, so started
    // is empty now, and its staying empty proves that the starter was not asked.
    vn::UrlLauncher::setStarter (nullptr);

    RecordingOpener opener;
    ASSERT_TRUE (vn::UrlLauncher (opener.script.getFullPathName()).open ("https://example.org"));
    EXPECT_EQ (opener.waitForRecord(), "https://example.org\n");
    EXPECT_TRUE (started.empty());
}
} // namespace
