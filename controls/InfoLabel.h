#pragma once

#include "controls/ScrollableText.h"

namespace vn
{
/*  The window's info line: shows status texts (string event 1) and hover help texts (2), and
    goes back to the text a help text replaced when the help is cleared (3). A click blanks it.
*/
class InfoLabel : public ScrollableText
{
public:
    InfoLabel (AudioEditorBase* editor, const juce::String& text);

    void mouseUp (const juce::MouseEvent&) override;
    void handleEvent (const Event&) override;

private:
    juce::String rememberedText;
};
} // namespace vn
