#pragma once

// An editor base that is also the preset listener, logging every call it gets, for the tests of
// the browser's widgets; with a window on the desktop to drive them by pointer and keys.
#include "controls/AudioEditorBase.h"
#include "presets/PresetListener.h"
#include "support/ProcessorFixtures.h"

#include <memory>
#include <string>
#include <vector>

namespace vn::test
{
class BrowserTestEditor : public AudioEditorBase, public PresetListener
{
public:
    explicit BrowserTestEditor (AudioProcessorBase& owner) : AudioEditorBase (owner) {}
    ~BrowserTestEditor() override { detachFromProcessor(); }

    // The calls in order, as "name(arguments)"; taking empties the log.
    std::vector<std::string> takeCalls() { return std::exchange (calls, {}); }

    // Delivers the editor side's queued events (its 50 ms tick).
    void deliverEvents();

    void loadPreset (const juce::String& hash, const juce::String& name) override { log ("loadPreset", hash, name); }
    void setPresetTag (const juce::String& hash, int tag) override { log ("setPresetTag", hash, juce::String (tag)); }
    void setPresetRating (const juce::String& hash, int r) override { log ("setPresetRating", hash, juce::String (r)); }
    void setPresetPublic (const juce::String& hash, bool p) override { log ("setPresetPublic", hash, p ? "private" : "shared"); }
    void renameLocalPreset (const juce::String& hash, const juce::String& name) override { log ("renameLocalPreset", hash, name); }
    void showFamilyTree (const juce::String& hash) override { log ("showFamilyTree", hash); }
    void showPresetDetails (const Preset* preset) override;
    void setPresetVerified (const juce::String& hash, bool v) override { log ("setPresetVerified", hash, v ? "1" : "0"); }
    void renamePreset (const juce::String& hash, const juce::String& name) override { log ("renamePreset", hash, name); }
    void changePresetAuthor (const juce::String& hash, const juce::String& a) override { log ("changePresetAuthor", hash, a); }
    void deletePreset (const juce::String& hash) override { log ("deletePreset", hash); }
    void refreshPresetList (bool jump) override { log ("refreshPresetList", jump ? "true" : "false"); }
    void syncStarted() override {}
    void syncFinished() override {}
    void setCancelButtonVisible (bool) override {}
    void setProgress (float) override {}
    void setStatusText (const juce::String&) override {}

private:
    void log (const char* name, const juce::String& a, const juce::String& b = {});

    std::vector<std::string> calls;
};

// A small processor with a browser test editor on the desktop, the GUI running on the test's thread.
struct BrowserEditorFixture
{
    BrowserEditorFixture();
    ~BrowserEditorFixture();

    CallLog log;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<BrowserTestEditor> editor;
};
} // namespace vn::test
