#pragma once

#include "controls/AudioEditorBase.h"

namespace vn::test
{
// The editor base with nothing of its own: its dialogs, info line and badge are the real ones.
class BaseOnlyEditor : public AudioEditorBase
{
public:
    using AudioEditorBase::AudioEditorBase;
    ~BaseOnlyEditor() override { detachFromProcessor(); }
};
} // namespace vn::test
