#include "editor/AudioEditor.h"

#include "controls/Palette.h"
#include "controls/WaveControl.h"
#include "controls/WaveEgControl.h"
#include "core/AudioProcessorBase.h"
#include "core/HostParameterList.h"
#include "editor/ShapeToolbar.h"
#include "synth/WaveProcessor.h"

#include <algorithm>

namespace vn
{
AudioEditor::AudioEditor (AudioProcessorBase& processor, WaveProcessor* waves, const WavePortGroup* ports)
    : AudioEditorBase (processor), waveProcessor (waves), wavePorts (ports)
{
    setOpaque (true);
    createShapeEditors();
    finishLayout();
}

AudioEditor::~AudioEditor()
{
    detachFromProcessor();
    envelopeToolbar.reset();
    waveToolbar.reset();
    waveEgControl.reset();
    waveControl.reset();
}

void AudioEditor::parameterIntChanged (int index, int step)
{
    AudioEditorBase::parameterIntChanged (index, step);
    if (index != pageParameter || waveControl == nullptr)
        return;
    const auto* data = &waveControl->getWaveComponent().getWaveData();
    const bool wavePage = step < 10;
    setParameterControlsVisible (data->xIndex[0][0], wavePage);
    setParameterControlsVisible (data->yIndex[10][0], ! wavePage);
    waveToolbar->setVisible (wavePage);
    envelopeToolbar->setVisible (! wavePage);
}

void AudioEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void AudioEditor::bindToCurrentValue (AudioControl* control, int index)
{
    registerControl (index, control);
    const auto* port = getOwner().getPort (index);
    if (port == nullptr)
        return;
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    const float v = getOwner().getParameter (index);
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    if (port->steps > 0)
        control->parameterIntChanged (index, std::min (port->steps - 1, (int) ((v + 0.00001f) * (float) port->steps)));
    else
        control->parameterValueChanged (index, v);
}

// The shape editors on the shared WaveData of the wave processor, holding the current points.
void AudioEditor::createShapeEditors()
{
    if (waveProcessor == nullptr)
        return;
    auto* data = waveProcessor->getWaveData();
    for (int w = 0; w < WaveData::numWaves; ++w)
    {
        data->displayTables[w] = waveProcessor->getDisplayTable (w);
        data->displaySizes[w] = waveProcessor->getDisplayTableSize();
        if (w < 10)
        {
            data->spectrumTables[w] = waveProcessor->getSpectrumTable (w);
            data->spectrumSizes[w] = waveProcessor->getSpectrumTableSize();
        }
    }

    const int page = HostParameterList::indexOf ("Visible Wave");
    pageParameter = page;
    const char* const timeNames[12] = { "Vol. Attack", "Vol. Decay", "Vol. Loop", "Vol. Release",
                                        "EG 1 Attack", "EG 1 Decay", "EG 1 Loop", "EG 1 Release",
                                        "EG 2 Attack", "EG 2 Decay", "EG 2 Loop", "EG 2 Release" };
    int times[12];
    for (int k = 0; k < 12; ++k)
        times[k] = HostParameterList::indexOf (timeNames[k]);

    waveControl = std::make_unique<WaveControl> (this, data, data->xIndex[0][0], 0.0f, 2.0f, accentColour, juce::String());
    registerControl (page, waveControl.get());
    addAndMakeVisible (*waveControl);

    waveEgControl = std::make_unique<WaveEgControl> (this, data, data->yIndex[10][0] - 1, page, times, accentColour,
                                                     "This currently displays an EG.");
    registerControl (page, waveEgControl.get());
    for (int t : times)
        registerControl (t, waveEgControl.get());
    addChildComponent (*waveEgControl);

    for (int w = 0; w < 10; ++w)
        for (int p = 0; p < WaveData::numPoints; ++p)
        {
            bindToCurrentValue (waveControl.get(), data->xIndex[w][p]);
            bindToCurrentValue (waveControl.get(), data->yIndex[w][p]);
            bindToCurrentValue (waveControl.get(), data->typeIndex[w][p]);
        }
    // An envelope shape's first point has no x or type of its own.
    for (int w = 10; w < WaveData::numWaves; ++w)
        for (int p = 0; p < WaveData::numPoints; ++p)
        {
            bindToCurrentValue (waveEgControl.get(), data->yIndex[w][p]);
            if (p > 0)
            {
                bindToCurrentValue (waveEgControl.get(), data->xIndex[w][p]);
                bindToCurrentValue (waveEgControl.get(), data->typeIndex[w][p]);
            }
        }

    // Both strips start hidden; the first "Visible Wave" value shows one.
    waveToolbar = std::make_unique<ShapeToolbar> (this, getOwner().getButtonStates(), ShapeToolbar::waveStrip);
    envelopeToolbar = std::make_unique<ShapeToolbar> (this, getOwner().getButtonStates(), ShapeToolbar::envelopeStrip);
    addChildComponent (*waveToolbar);
    addChildComponent (*envelopeToolbar);
}
} // namespace vn
