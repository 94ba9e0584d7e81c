#pragma once

#include "controls/Control.h"

namespace vn
{
class AudioEditorBase;

/*  A block of text wrapped to the component's width. A text taller than the component rests at
    the top for 50 ticks, rises 0.4 pixel per tick until its end shows, rests there for another
    30 pixels' worth of ticks and starts again. The editor's 50 ms timer calls tick: the text
    puts itself on the editor's list when made and takes itself off when destroyed.
*/
class ScrollableText : public Control
{
public:
    ScrollableText (AudioEditorBase* editor, const juce::String& text, int fontSizeType);
    ~ScrollableText() override;

    void setText (const juce::String& text);
    juce::String getText() const { return text; }

    // One scroll step.
    void tick();

    void paint (juce::Graphics&) override;
    void resized() override;

    // Where the text's top is drawn now (0 or above the component's top).
    int getTextTop() const noexcept;
    int getTextHeight() const noexcept { return textHeight; }
    bool getNeedsScrolling() const noexcept { return needsScrolling; }

private:
    void layOut();

    AudioEditorBase* editor;
    juce::String text;
    const int fontSizeType;
    juce::TextLayout layout;
    int textHeight = 0;
    float scrollOffset = 20.0f;
    bool needsScrolling = false;
};
} // namespace vn
