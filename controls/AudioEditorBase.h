#pragma once

#include "controls/ControlEditor.h"
#include "controls/ValueFormatters.h"
#include "core/EditorInterface.h"
#include "core/Port.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// The version the editor shows and names in the update address (a literal, to join others).
#define POLYRA_EDITOR_VERSION_TEXT "2.1.2"

namespace vn
{
class AudioControl;
class AudioProcessorBase;
class InfoLabel;
class MessageBoxW;
class OkCancelDialog;
class ScrollableText;
class TextDialog;
class UploadDialog;
class ButtonControl;
class CellGroup;
class ImagePanel;
class KnobUnit;
class Layout;
class Menu;
class ParamDisplay;

/*  The base of the plug-in window: the JUCE editor the processor creates, the editor side of the
    event bus (ControlEditor) and a 50 ms timer in one object; the parameter ring and the dialog
    hand-over come from EditorInterface.

    - Registry: the controls that show each host parameter, in registration order.
    - Timer tick: drains the parameter ring; each entry goes to every control registered under
      its index, then to the editor's own hook.
    - Forwards: the controls' edits and gestures go to the processor, which tells the host.
    - Events: 123/124 enable/disable a parameter's controls; 131 shows the MIDI-learn display
      above the requesting control (a second request from it hides it), 130 hides it.
    - Children added with addPage and addOverlay belong to the editor.

    The derived window builds its pages and controls and calls finishLayout last. Teardown, on
    the message thread: detach from the processor (no push and no new dialog call reaches the
    editor afterwards; waiting dialog calls are answered and an open dialog ended), delete the
    owned children from the last added to the first, take the look-and-feel off, stop the timer;
    then the bases clear the processor dispatcher's forward target and delete the editor
    dispatcher. A derived editor whose own members hold children or controls calls
    detachFromProcessor first thing in its destructor.
*/
class AudioEditorBase : public juce::AudioProcessorEditor, public ControlEditor, public juce::Timer, public EditorInterface
{
public:
    static constexpr int editorWidth = 975;
    static constexpr int editorHeight = 728;
    static constexpr int timerIntervalMs = 50;
    static const char* const productInfoText;

    explicit AudioEditorBase (AudioProcessorBase& owner);
    ~AudioEditorBase() override;

    AudioProcessorBase& getOwner() const noexcept { return owner; }

    // Called by the tick after the registered controls got a parameter's step or value.
    virtual void parameterIntChanged (int parameterIndex, int step);
    virtual void parameterValueChanged (int parameterIndex, float value);

    // The controls' edits: the processor applies the value and the host is told. None of them
    // touches a control; the value comes back through the ring.
    virtual void setParameterNotifyingHost (int parameterIndex, float value);
    virtual void beginParameterChangeGesture (int parameterIndex);
    virtual void endParameterChangeGesture (int parameterIndex);

    void handleEvent (const Event& event) override;
    void timerCallback() override;

    // The last step of the derived window's construction: puts the upload, text and OK/Cancel
    // dialogs and the message box on top of everything, in this order, then the MIDI-learn
    // display; starts the timer and posts the product text to the info line.
    void finishLayout();

    // The dialogs, made by the base with the editor's size, hidden, and the info line (text " ",
    // on the synth page, which the window sizes and places). They stay the base's (the window may
    // move the upload dialog in the stacking order after finishLayout); never hand them to
    // addOverlay.
    TextDialog& getTextDialog() const noexcept { return *textDialog; }
    UploadDialog& getUploadDialog() const noexcept { return *uploadDialog; }
    OkCancelDialog& getOkCancelDialog() const noexcept { return *okCancelDialog; }
    MessageBoxW& getMessageBox() const noexcept { return *messageBox; }
    InfoLabel& getInfoLabel() const noexcept { return *infoLabel; }

    // The scrolling texts the timer ticks, in the order they were made.
    void addScrollableText (ScrollableText* text);
    void removeScrollableText (ScrollableText* text);

    // Make visible and add on top (a page), or add on top as it is (an overlay; dialogs and
    // panels start hidden). The editor owns them from then on.
    void addPage (juce::Component* page);
    void addOverlay (juce::Component* panel);

    // Registers the control under the index (once per index; several indices are allowed).
    void registerControl (int parameterIndex, AudioControl* control);
    void registerControl (AudioControl* control);
    // The controls registered under the index, in registration order (empty for none).
    const std::vector<AudioControl*>& getParameterControls (int parameterIndex) const;
    void setParameterControlsVisible (int parameterIndex, bool visible);
    void setParameterControlsEnabled (int parameterIndex, bool enabled);

    // The MIDI-learn display (added as a hidden overlay, owned from then on) and the control it
    // stands beside (null while hidden).
    void setMidiLearnDisplay (juce::Component* display);
    juce::Component* getMidiLearnDisplay() const noexcept { return midiLearnDisplay; }
    AudioControl* getMidiLearnSource() const noexcept { return midiLearnSource; }

    // The page the factories put controls on unless told otherwise, and the window's look.
    ImagePanel* getSynthPage() const noexcept { return synthPage; }
    Layout& getLayout() const noexcept { return *layout; }

    // Factories of the parameter-bound controls: each creates the control, places it, makes it
    // visible on top of its parent (the synth page when parent is null), registers it under its
    // parameter (except action menus and buttons) and returns it.
    ParamDisplay* addParamDisplay (const ControlBase& port, int x, int y, int width, ValueFormatter formatter,
                                   const juce::String& helpText, float defaultValue, juce::Component* parent,
                                   bool acceptsMacroDrop);
    ParamDisplay* addAmountDisplay (const ControlBase& port, int x, int y, const juce::String& helpText, float defaultValue);
    // The unit's top left lies at (x - 9, y - 2).
    KnobUnit* addKnobUnit (const ControlBase& port, const juce::String& caption, int x, int y, ValueFormatter formatter,
                           bool altKnobImage, const juce::String& helpText, float defaultValue, juce::Component* parent,
                           bool acceptsMacroDrop);
    // Returns the menu (item 1 selected, no notification) for the caller to fill.
    Menu* addMenu (const ControlBase& port, int x, int y, const void* png, int pngSize, int frames,
                   const juce::String& helpText, bool midiLearnable);
    Menu* addPolyphonyMenu (const juce::String& helpText);
    // shiftActionId, then the ids of the off and on events the button follows; a toggling button
    // is handed to the processor's button states.
    ButtonControl* addButton (int x, int y, const void* png, int pngSize, int actionId, int shiftActionId,
                              juce::Component* parent, const juce::String& helpText, int frames, bool toggles,
                              bool keepState, int offEventId, int onEventId);
    // Up to four (port, caption) cells; pairs without a port are skipped. The group is bound to the
    // first cell's parameter and registered under every cell's.
    CellGroup* addCellGroup (std::initializer_list<std::pair<const ControlBase*, juce::String>> cells, int x, int y,
                             ValueFormatter formatter, const juce::String& helpText, float defaultValue);

protected:
    // Leaves the processor (under its callback lock) and closes the dialog hand-over. Idempotent.
    void detachFromProcessor();
    void endOpenDialogs() override;

    // The dialogs on the message thread.
    int runOkCancelBox (const juce::String& title, const juce::String& message, bool alternativeButtons) override;
    juce::String runTextEntry (const juce::String& title, const juce::String& prompt, const juce::String& note,
                               const juce::String& defaultText, int maxLength, const juce::String& allowedCharacters) override;
    UploadResult runUploadDialog (const juce::String& title, const juce::String& prompt, const juce::String& note,
                                  const juce::String& defaultName) override;

private:
    void showMidiLearnDisplay (const MidiLearnEvent& request);
    void hideMidiLearnDisplay();
    void deliver (const QueuedParameter& entry);

    AudioProcessorBase& owner;
    std::unique_ptr<Layout> layout;
    ImagePanel* synthPage = nullptr;
    std::map<int, std::vector<AudioControl*>> controlRegistry;
    std::vector<juce::Component*> ownedChildren;
    juce::Component* midiLearnDisplay = nullptr;
    AudioControl* midiLearnSource = nullptr;
    bool detached = false;

    std::vector<ScrollableText*> scrollableTexts;
    // The base's own, wherever the window placed them; deleted first in teardown.
    std::unique_ptr<InfoLabel> infoLabel;
    std::unique_ptr<TextDialog> textDialog;
    std::unique_ptr<UploadDialog> uploadDialog;
    std::unique_ptr<OkCancelDialog> okCancelDialog;
    std::unique_ptr<MessageBoxW> messageBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioEditorBase)
};
} // namespace vn
