/*
 * Writes preset listener calls into a text log, delivers queued events on request, and sets up and
 * tears down the desktop window for browser tests.
 */
#include "support/BrowserTestEditor.h"

#include "core/EventDispatcher.h"
#include "presets/Preset.h"
#include "support/DesktopInput.h"

namespace vn::test
{
void BrowserTestEditor::deliverEvents()
{
    getEventDispatcher()->timerCallback();
}

void BrowserTestEditor::showPresetDetails (const Preset* preset)
{
    log ("showPresetDetails", preset != nullptr ? preset->hash : juce::String ("null"));
}

void BrowserTestEditor::log (const char* name, const juce::String& a, const juce::String& b)
{
    // With a = "ab" and b empty the entry is name(ab); b = "3" gives name(ab,3).
    auto entry = juce::String (name) + "(" + a;
    if (b.isNotEmpty())
        entry << "," << b;
    calls.push_back ((entry + ")").toStdString());
}

BrowserEditorFixture::BrowserEditorFixture()
    : processor (std::make_unique<TestProcessor> (log, false)),
      editor (std::make_unique<BrowserTestEditor> (*processor))
{
    editor->setTopLeftPosition (10, 10);
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->finishLayout();
    pump (30);
}

BrowserEditorFixture::~BrowserEditorFixture()
{
    editor->removeFromDesktop();
    // The editor was built on the processor, so it goes first.
    editor.reset();
    processor.reset();
}
} // namespace vn::test
