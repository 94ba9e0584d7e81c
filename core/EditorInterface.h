#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// What the upload dialog for a new preset returns: the entered name and its private flag.
struct UploadResult
{
    juce::String name;
    bool isPrivate = false;
};

/*  What the processor needs of its editor window: the two pushes into the editor's parameter
    ring and the modal dialogs that code outside the editor asks for.

    The processor pushes while it holds its callback lock; the pushes must copy a fixed-size
    entry and drop it when the ring is full (never wait, never allocate). The dialogs are called
    from any thread without any processor lock held; the editor runs them on the message thread
    (directly there, otherwise by handing the call over and waiting) and must release a waiting
    caller when it closes.

    The editor detaches from the processor (AudioProcessorBase::editorClosing) under the
    processor's callback lock before anything of it goes away, so no push reaches an editor
    being destroyed.
*/
class EditorInterface
{
public:
    virtual ~EditorInterface() = default;

    // Copies {parameterIndex, stepped, value 0, step} into the ring; dropped when full.
    virtual void queueParameterIntChange (int parameterIndex, int step) = 0;
    // Copies {parameterIndex, continuous, value, step 0} into the ring; dropped when full.
    virtual void queueParameterValueChange (int parameterIndex, float value) = 0;

    // The modal OK/Cancel dialog: 0 closed, 1 OK or Yes, 2 Cancel or No.
    virtual int showOkCancelDialog (const juce::String& title, const juce::String& message, bool alternativeButtons) = 0;

    // The modal text dialog; the entered text, empty when cancelled.
    virtual juce::String showTextDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                         const juce::String& defaultText, int maxLength,
                                         const juce::String& allowedCharacters) = 0;

    // The modal upload dialog for a new preset: the entered name and the dialog's flag.
    virtual UploadResult showUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                           const juce::String& defaultName) = 0;
};
} // namespace vn
