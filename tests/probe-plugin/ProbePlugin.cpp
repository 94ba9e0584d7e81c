// A test build of the plug-in: the real processor and editor window, with one probe control on
// the window, bound to "Master Volume". The probe paints its value as the green of a red square
// and turns a vertical drag into a gesture (100 pixels up = +1).
#include "controls/AudioControl.h"
#include "editor/AudioEditor.h"
#include "plugin/AudioProcessor.h"

namespace
{
class ProbeKnob : public vn::AudioControl
{
public:
    ProbeKnob (vn::AudioEditorBase* editor, int index) : vn::AudioControl (editor, index, "probe", false, false)
    {
        setOpaque (true);
    }

    void setValue (float v) override
    {
        value = v;
        repaint();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour ((juce::uint8) 255, (juce::uint8) juce::roundToInt (value * 255.0f), (juce::uint8) 0));
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        dragStart = value;
        beginParameterChangeGesture();
    }

    void mouseDrag (const juce::MouseEvent& event) override
    {
        setParameterNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStart - (float) event.getDistanceFromDragStartY() / 100.0f));
    }

    void mouseUp (const juce::MouseEvent&) override { endParameterChangeGesture(); }

private:
    float value = 0.0f;
    float dragStart = 0.0f;
};

class ProbeSynth : public vn::AudioProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override
    {
        int index = -1;
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        for (int i = 0; i < getNumParameters() && index < 0; ++i)
            if (getParameterName (i) == "Master Volume")
                index = i;
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
        auto* editor = new vn::AudioEditor (*this, nullptr, nullptr);
        auto* knob = new ProbeKnob (editor, index);
        knob->setBounds (100, 100, 50, 50);
        editor->addPage (knob);
        editor->registerControl (knob);
        return attachNewEditor (editor);
    }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    std::unique_ptr<ProbeSynth> processor (new ProbeSynth());
    vn::AudioProcessorPolyraAndPolyraLite::initialise (processor.get(), processor.get());
    return processor.release();
}
