#include "core/EditorInterface.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace vn
{
namespace
{
constexpr int waitSliceMs = 50;
}

// The hand-over state lives apart from the editor, so that a request the message thread serves
// late, or a call that returns after the editor went, finds it still there.
struct EditorInterface::HandOver
{
    struct Request
    {
        virtual ~Request() = default;
        // Runs the dialog, then stores its answer unless the request was answered meanwhile.
        virtual void serve (EditorInterface& editor, std::mutex& lock) = 0;

        juce::WaitableEvent done { true };
        bool answered = false; // under the lock
    };

    template <typename Result>
    struct RequestOf : Request
    {
        explicit RequestOf (std::function<Result (EditorInterface&)> r) : run (std::move (r)) {}

        void serve (EditorInterface& editor, std::mutex& lock) override
        {
            Result answer = run (editor);
            const std::lock_guard<std::mutex> sl (lock);
            if (! answered)
            {
                result = std::move (answer);
                answered = true;
                done.signal();
            }
        }

        std::function<Result (EditorInterface&)> run;
        Result result {};
    };

    // Under the lock: the request is answered with the default it was built with.
    static void answerWithDefault (Request& request)
    {
        if (! request.answered)
        {
            request.answered = true;
            request.done.signal();
        }
    }

    static void postServe (const std::shared_ptr<HandOver>& state)
    {
        juce::MessageManager::callAsync ([state] { serveNext (state); });
    }

    // Message thread: the oldest waiting request, unless a dialog is open (the one that closes
    // posts this again) or the editor is closing.
    static void serveNext (const std::shared_ptr<HandOver>& state)
    {
        std::shared_ptr<Request> request;
        EditorInterface* editor = nullptr;
        {
            const std::lock_guard<std::mutex> sl (state->lock);
            if (state->editor == nullptr || state->waiting.empty() || state->dialogsOpen > 0)
                return;
            request = state->waiting.front();
            state->waiting.pop_front();
            state->serving.push_back (request);
            ++state->dialogsOpen;
            editor = state->editor;
        }

        request->serve (*editor, state->lock);
        dialogClosed (state, request.get());
    }

    // A dialog of the editor closed (a served request, or a direct call when request is null).
    static void dialogClosed (const std::shared_ptr<HandOver>& state, Request* request)
    {
        bool serveMore = false;
        {
            const std::lock_guard<std::mutex> sl (state->lock);
            --state->dialogsOpen;
            if (request != nullptr)
                state->serving.erase (std::find_if (state->serving.begin(), state->serving.end(),
                                                    [request] (const auto& r) { return r.get() == request; }));
            serveMore = state->editor != nullptr && state->dialogsOpen == 0 && ! state->waiting.empty();
        }
        if (serveMore)
            postServe (state);
    }

    std::mutex lock;
    std::condition_variable callsChanged;
    EditorInterface* editor = nullptr; // null once the editor closes its dialogs
    std::deque<std::shared_ptr<Request>> waiting;
    std::vector<std::shared_ptr<Request>> serving;
    int dialogsOpen = 0;
    int workerCalls = 0; // DialogCalls open on threads other than the message thread
};

//==============================================================================
EditorInterface::EditorInterface() : handOver (std::make_shared<HandOver>())
{
    handOver->editor = this;
}

EditorInterface::~EditorInterface() { closeDialogs(); }

void EditorInterface::queueParameterIntChange (int parameterIndex, int step) noexcept
{
    parameterQueue.push ({ parameterIndex, true, 0.0f, step });
}

void EditorInterface::queueParameterValueChange (int parameterIndex, float value) noexcept
{
    parameterQueue.push ({ parameterIndex, false, value, 0 });
}

//==============================================================================
template <typename Result, typename Run>
Result EditorInterface::runOnMessageThread (Run&& run)
{
    // Only state is touched once the dialog has run: the editor may have gone meanwhile.
    const auto state = handOver;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return {};

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        {
            const std::lock_guard<std::mutex> sl (state->lock);
            if (state->editor == nullptr)
                return {};
            ++state->dialogsOpen;
        }
        Result answer = run (*this);
        HandOver::dialogClosed (state, nullptr);
        return answer;
    }

    auto request = std::make_shared<HandOver::RequestOf<Result>> (std::forward<Run> (run));
    {
        const std::lock_guard<std::mutex> sl (state->lock);
        if (state->editor == nullptr)
            return {};
        state->waiting.push_back (request);
    }
    HandOver::postServe (state);

    while (! request->done.wait (waitSliceMs))
    {
        // A worker told to stop withdraws a request that no dialog shows yet.
        if (juce::Thread::currentThreadShouldExit())
        {
            const std::lock_guard<std::mutex> sl (state->lock);
            const auto pending = std::find (state->waiting.begin(), state->waiting.end(), request);
            if (pending != state->waiting.end())
            {
                state->waiting.erase (pending);
                return {};
            }
        }
    }
    const std::lock_guard<std::mutex> sl (state->lock);
    return request->result;
}

int EditorInterface::showOkCancelDialog (const juce::String& title, const juce::String& message, bool alternativeButtons)
{
    return runOnMessageThread<int> ([title, message, alternativeButtons] (EditorInterface& e)
                                    { return e.runOkCancelBox (title, message, alternativeButtons); });
}

juce::String EditorInterface::showTextDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                              const juce::String& defaultText, int maxLength,
                                              const juce::String& allowedCharacters)
{
    return runOnMessageThread<juce::String> (
        [title, prompt, note, defaultText, maxLength, allowedCharacters] (EditorInterface& e)
        { return e.runTextEntry (title, prompt, note, defaultText, maxLength, allowedCharacters); });
}

UploadResult EditorInterface::showUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                                const juce::String& defaultName)
{
    return runOnMessageThread<UploadResult> ([title, prompt, note, defaultName] (EditorInterface& e)
                                             { return e.runUploadDialog (title, prompt, note, defaultName); });
}

int EditorInterface::runOkCancelBox (const juce::String&, const juce::String&, bool) { return 0; }

juce::String EditorInterface::runTextEntry (const juce::String&, const juce::String&, const juce::String&,
                                            const juce::String&, int, const juce::String&)
{
    return {};
}

UploadResult EditorInterface::runUploadDialog (const juce::String&, const juce::String&, const juce::String&,
                                               const juce::String&)
{
    return {};
}

void EditorInterface::endOpenDialogs() {}

void EditorInterface::closeDialogs()
{
    const auto state = handOver;
    {
        const std::lock_guard<std::mutex> sl (state->lock);
        if (state->editor == nullptr)
            return;
        state->editor = nullptr;
        for (auto& request : state->waiting)
            HandOver::answerWithDefault (*request);
        for (auto& request : state->serving)
            HandOver::answerWithDefault (*request);
        state->waiting.clear();
    }
    endOpenDialogs();

    std::unique_lock<std::mutex> sl (state->lock);
    state->callsChanged.wait (sl, [&state] { return state->workerCalls == 0; });
}

//==============================================================================
EditorInterface::DialogCall::DialogCall (EditorInterface* e) : editor (e)
{
    if (editor == nullptr)
        return;
    handOver = editor->handOver;
    // A call on the message thread cannot be waited for by the teardown it may be part of.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;
    const std::lock_guard<std::mutex> sl (handOver->lock);
    ++handOver->workerCalls;
    onWorker = true;
}

EditorInterface::DialogCall::~DialogCall()
{
    if (! onWorker)
        return;
    {
        const std::lock_guard<std::mutex> sl (handOver->lock);
        --handOver->workerCalls;
    }
    handOver->callsChanged.notify_all();
}
} // namespace vn
