// Dialogs asked for through the processor: run at once on the message thread, handed over and
// waited for from other threads, one at a time, and answered when the editor closes.
#include "support/EditorFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace vn;
using namespace vn::test;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

struct DialogHandOver : OpenProbeEditor
{

    // Each hook notes its title and whether it ran on the message thread.
    Log shown;
    std::function<int (const juce::String&, const juce::String&, bool)> okCancel = [this] (const juce::String& title,
                                                                                           const juce::String&, bool)
    {
        note (title);
        return title.getTrailingIntValue();
    };
    std::function<juce::String (const juce::String&)> textEntry = [this] (const juce::String& title)
    {
        note (title);
        return "typed " + title;
    };
    std::function<UploadResult (const juce::String&)> upload = [this] (const juce::String& title)
    {
        note (title);
        return UploadResult { "name " + title, true };
    };

    void SetUp() override
    {
        editor->okCancel = &okCancel;
        editor->textEntry = &textEntry;
        editor->upload = &upload;
    }

    void note (const juce::String& title)
    {
        shown.push_back (title.toStdString() + (juce::MessageManager::existsAndIsCurrentThread() ? "" : " OFF THE MESSAGE THREAD"));
    }

    // Runs the message loop until the future is ready (at most two seconds).
    template <typename T>
    bool pumpUntilReady (std::future<T>& f)
    {
        for (int i = 0; i < 100 && f.wait_for (0ms) != std::future_status::ready; ++i)
            pumpMessages (20);
        return f.wait_for (0ms) == std::future_status::ready;
    }

    // Starts asking on another thread and gives it time to hand its request over.
    template <typename Ask>
    auto ask (Ask&& question)
    {
        auto f = std::async (std::launch::async, std::forward<Ask> (question));
        EXPECT_EQ (f.wait_for (100ms), std::future_status::timeout) << "answered before the message thread ran";
        return f;
    }
};

TEST_F (DialogHandOver, OnTheMessageThreadTheDialogRunsAtOnce)
{
    EXPECT_EQ (processor.showOkCancelBox ("ok 1", "m", true), 1);
    EXPECT_EQ (processor.showTextInputBox ("text", "p", "n", "d", 10, "abc"), "typed text");
    const auto result = processor.showUploadDialog ("upload", "p", "n", "d");
    EXPECT_EQ (result.name, "name upload");
    EXPECT_TRUE (result.isPrivate);
    EXPECT_EQ (shown, (Log { "ok 1", "text", "upload" }));
}

// Each answer code and each kind of dialog, asked on a worker: it blocks until the message
// thread has run the dialog and returns its answer.
TEST_F (DialogHandOver, AWorkerBlocksUntilTheMessageThreadHasAnswered)
{
    for (int code : { 0, 1, 2 })
    {
        const juce::String title = "ok " + juce::String (code);
        auto answer = ask ([&] { return processor.showOkCancelBox (title, "m", false); });
        ASSERT_TRUE (pumpUntilReady (answer));
        EXPECT_EQ (answer.get(), code);
    }
    auto text = ask ([&] { return processor.showTextInputBox ("text", "p", "n", "d", 10, ""); });
    ASSERT_TRUE (pumpUntilReady (text));
    EXPECT_EQ (text.get(), "typed text");
    auto name = ask ([&] { return processor.showUploadDialog ("upload", "p", "n", "d"); });
    ASSERT_TRUE (pumpUntilReady (name));
    const auto result = name.get();
    EXPECT_EQ (result.name, "name upload");
    EXPECT_TRUE (result.isPrivate);
    EXPECT_EQ (shown, (Log { "ok 0", "ok 1", "ok 2", "text", "upload" }));
}

// The first dialog keeps the message loop running (as a modal loop does) while the second
// request waits: the second is shown only after the first has closed.
TEST_F (DialogHandOver, TwoWorkersAreServedOneAfterTheOther)
{
    int open = 0;
    int mostOpen = 0;
    okCancel = [&] (const juce::String& title, const juce::String&, bool)
    {
        note (title);
        mostOpen = std::max (mostOpen, ++open);
        pumpMessages (300);
        --open;
        return title.getTrailingIntValue();
    };
    auto first = ask ([&] { return processor.showOkCancelBox ("first 1", "m", false); });
    auto second = ask ([&] { return processor.showOkCancelBox ("second 2", "m", false); });
    ASSERT_TRUE (pumpUntilReady (first));
    ASSERT_TRUE (pumpUntilReady (second));
    EXPECT_EQ (first.get(), 1);
    EXPECT_EQ (second.get(), 2);
    EXPECT_EQ (mostOpen, 1);
    EXPECT_EQ (shown, (Log { "first 1", "second 2" }));
}

TEST_F (DialogHandOver, AWorkerWaitsWhileADialogOfTheMessageThreadIsOpen)
{
    std::future<int> worker;
    okCancel = [&] (const juce::String& title, const juce::String&, bool)
    {
        note (title);
        if (title == "window 1")
        {
            worker = std::async (std::launch::async, [&] { return processor.showOkCancelBox ("worker 2", "m", false); });
            pumpMessages (200);
        }
        return title.getTrailingIntValue();
    };
    EXPECT_EQ (processor.showOkCancelBox ("window 1", "m", false), 1);
    ASSERT_TRUE (pumpUntilReady (worker));
    EXPECT_EQ (worker.get(), 2);
    EXPECT_EQ (shown, (Log { "window 1", "worker 2" }));
}

// Closing the editor answers the waiting workers at once with the defaults; the request the
// message thread meets afterwards finds nothing to show (and no editor to touch).
TEST_F (DialogHandOver, ClosingTheEditorAnswersEveryWaitingWorker)
{
    auto ok = ask ([&] { return processor.showOkCancelBox ("ok 1", "m", false); });
    auto text = ask ([&] { return processor.showTextInputBox ("text", "p", "n", "d", 10, ""); });
    auto name = ask ([&] { return processor.showUploadDialog ("upload", "p", "n", "d"); });
    editor.reset();
    ASSERT_EQ (ok.wait_for (2s), std::future_status::ready);
    ASSERT_EQ (text.wait_for (2s), std::future_status::ready);
    ASSERT_EQ (name.wait_for (2s), std::future_status::ready);
    EXPECT_EQ (ok.get(), 0);
    EXPECT_EQ (text.get(), "");
    const auto result = name.get();
    EXPECT_TRUE (result.name.isEmpty());
    EXPECT_FALSE (result.isPrivate);

    pumpMessages (100);
    EXPECT_TRUE (shown.empty());
    auto late = std::async (std::launch::async, [&] { return processor.showOkCancelBox ("late 1", "m", false); });
    ASSERT_EQ (late.wait_for (2s), std::future_status::ready);
    EXPECT_EQ (late.get(), 0);
}

// The host closes the editor while its dialog for a worker is open: the worker gets the
// default answer, not the one the dialog gives as it unwinds.
TEST_F (DialogHandOver, ClosingTheEditorFromInsideTheOpenDialogAnswersTheWorker)
{
    okCancel = [this] (const juce::String& title, const juce::String&, bool)
    {
        note (title);
        editor.reset();
        return 2;
    };
    auto answer = ask ([&] { return processor.showOkCancelBox ("ok 2", "m", false); });
    ASSERT_TRUE (pumpUntilReady (answer));
    EXPECT_EQ (answer.get(), 0);
    EXPECT_EQ (editor, nullptr);
    EXPECT_EQ (shown, (Log { "ok 2" }));
}

TEST_F (DialogHandOver, AWorkerToldToStopWithdrawsARequestNotYetShown)
{
    struct Worker : juce::Thread
    {
        explicit Worker (AudioProcessorBase& p) : juce::Thread ("dialog worker"), processor (p) {}
        void run() override { answer = processor.showOkCancelBox ("worker 1", "m", false); }
        AudioProcessorBase& processor;
        std::atomic<int> answer { -1 };
    };
    Worker worker (processor);
    worker.startThread();
    std::this_thread::sleep_for (100ms);
    EXPECT_EQ (worker.answer.load(), -1);
    worker.signalThreadShouldExit();
    EXPECT_TRUE (worker.waitForThreadToExit (2000));
    EXPECT_EQ (worker.answer.load(), 0);
    pumpMessages (100);
    EXPECT_TRUE (shown.empty());
}
} // namespace
