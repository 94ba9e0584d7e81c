#pragma once

#include "controls/AudioEditorBase.h"
#include "support/ProcessorFixtures.h"

namespace vn::test
{
// The editor base with nothing of its own: its dialogs, info line and badge are the real ones.
class BaseOnlyEditor : public AudioEditorBase
{
public:
    using AudioEditorBase::AudioEditorBase;
    ~BaseOnlyEditor() override { detachFromProcessor(); }
};

// The recording test processor whose createEditor opens a BaseOnlyEditor.
class BaseOnlyEditorProcessor : public TestProcessor
{
public:
    using TestProcessor::TestProcessor;
    juce::AudioProcessorEditor* createEditor() override { return attachNewEditor (new BaseOnlyEditor (*this)); }
};
} // namespace vn::test
