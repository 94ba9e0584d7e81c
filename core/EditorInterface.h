#pragma once

#include "core/CircularFifo.h"
#include "core/QueuedParameter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vn
{
// What the upload dialog for a new preset returns: the entered name and its private flag.
struct UploadResult
{
    juce::String name;
    bool isPrivate = false;
};

/*  What the processor needs of its editor window: the parameter ring and the modal dialogs that
    code outside the editor asks for. The editor base derives from it.

    Parameter ring: any thread pushes (the processor does so under its callback lock); a push
    copies one fixed-size entry, never waits beyond the ring's short producer lock and never
    allocates; a push onto a full ring is dropped. The ring belongs to this innermost base and
    the pushes are not virtual, so a push made while a derived editor is being destroyed still
    lands in a live ring. Only the editor's message-thread timer pops.

    Dialogs: any thread asks. On the message thread the dialog runs at once; another thread
    hands a request record to the message thread and waits until it is answered. Requests are
    served one at a time and never while a dialog of this editor is open. The message-thread
    side is the three run hooks, which a derived editor overrides (here they answer 0, the empty
    text and {empty, false}). The processor finds the editor and opens a DialogCall under its
    callback lock; closeDialogs, which the editor runs as it begins to close (after it left the
    processor), answers every waiting request with those same defaults and returns only when no
    call from another thread is still inside the editor.
*/
class EditorInterface
{
public:
    static constexpr unsigned parameterQueueCapacity = 3733;

    EditorInterface();
    virtual ~EditorInterface();

    EditorInterface (const EditorInterface&) = delete;
    EditorInterface& operator= (const EditorInterface&) = delete;

    // Pushes {parameterIndex, stepped, value 0, step}; dropped when the ring is full.
    void queueParameterIntChange (int parameterIndex, int step) noexcept;
    // Pushes {parameterIndex, continuous, value, step 0}; dropped when the ring is full.
    void queueParameterValueChange (int parameterIndex, float value) noexcept;

    // The modal OK/Cancel dialog: 0 closed (or the editor closing), 1 OK or Yes, 2 Cancel or No.
    int showOkCancelDialog (const juce::String& title, const juce::String& message, bool alternativeButtons);
    // The modal text dialog: the entered text, empty when cancelled.
    juce::String showTextDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                 const juce::String& defaultText, int maxLength, const juce::String& allowedCharacters);
    // The modal upload dialog for a new preset: the entered name and the dialog's flag.
    UploadResult showUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                   const juce::String& defaultName);

    struct HandOver;

    // One dialog call from outside the editor, opened where the editor is known to be open (the
    // processor's callback lock) and closed when the call has returned. Empty for a null editor.
    class DialogCall
    {
    public:
        explicit DialogCall (EditorInterface* editor);
        ~DialogCall();
        DialogCall (const DialogCall&) = delete;
        DialogCall& operator= (const DialogCall&) = delete;

        explicit operator bool() const noexcept { return editor != nullptr; }
        EditorInterface* operator->() const noexcept { return editor; }

    private:
        EditorInterface* editor;
        std::shared_ptr<HandOver> handOver;
        bool onWorker = false;
    };

protected:
    // The oldest waiting entry; false when the ring is empty. Message thread (the one consumer).
    bool popParameter (QueuedParameter& entry) noexcept { return parameterQueue.pop (entry); }
    unsigned getNumQueuedParameters() const noexcept { return parameterQueue.size(); }

    // The dialogs themselves, on the message thread.
    virtual int runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons);
    virtual juce::String runTextEntry (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                       const juce::String& defaultText, int maxLength, const juce::String& allowedCharacters);
    virtual UploadResult runUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                          const juce::String& defaultName);
    // Ends the modal loop of a dialog that is open (the editor is closing). Message thread.
    virtual void endOpenDialogs();

    // Message thread, once the processor no longer hands out calls to this editor: answers
    // every waiting request, ends an open dialog and waits until no call from another thread is
    // left inside. Later requests get the defaults at once. Idempotent.
    void closeDialogs();

private:
    template <typename Result, typename Run>
    Result runOnMessageThread (Run&& run);

    CircularFifo<QueuedParameter, parameterQueueCapacity> parameterQueue;
    std::shared_ptr<HandOver> handOver;
};
} // namespace vn
