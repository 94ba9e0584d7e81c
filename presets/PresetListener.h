#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
class Preset;

/*  How the preset browser's rows and the preset manager reach the editor window.

    The twelve preset actions are called on the message thread. The five sync operations
    (syncStarted to setStatusText) may be called on the sync thread, always under the preset
    manager's lock: they only store their value for the editor's timer and return at once,
    touching no component.
*/
class PresetListener
{
public:
    virtual ~PresetListener() = default;

    virtual void loadPreset (const juce::String& hash, const juce::String& name) = 0;
    virtual void setPresetTag (const juce::String& hash, int tag) = 0;
    virtual void setPresetRating (const juce::String& hash, int rating) = 0;
    // true makes the preset private, false shares it.
    virtual void setPresetPublic (const juce::String& hash, bool isPrivate) = 0;
    virtual void renameLocalPreset (const juce::String& hash, const juce::String& name) = 0;
    // The empty hash leaves the family tree.
    virtual void showFamilyTree (const juce::String& hash) = 0;
    // null shows no preset.
    virtual void showPresetDetails (const Preset* preset) = 0;
    virtual void setPresetVerified (const juce::String& hash, bool verified) = 0;
    virtual void renamePreset (const juce::String& hash, const juce::String& name) = 0;
    virtual void changePresetAuthor (const juce::String& hash, const juce::String& author) = 0;
    virtual void deletePreset (const juce::String& hash) = 0;
    virtual void refreshPresetList (bool jumpToSelected) = 0;

    virtual void syncStarted() = 0;
    virtual void syncFinished() = 0;
    virtual void setCancelButtonVisible (bool visible) = 0;
    virtual void setProgress (float progress) = 0;
    virtual void setStatusText (const juce::String& text) = 0;
};
} // namespace vn
