#pragma once

#include "controls/Control.h"

namespace vn
{
class AudioEditorBase;
class MenuControl;
class SearchControl;

/*  The filter bar of the browser page (194 x 160): preset-name and author search (string events
    110, 111) and the tag, rating and scope menus (int events 112, 113, 114). It filters nothing
    itself; the window turns the events into the preset manager's filters. It keeps "My presets
    only" and an author search apart: an author text leaves that scope for "All", choosing that
    scope empties the author field.
*/
class PresetFilter : public Control
{
public:
    explicit PresetFilter (AudioEditorBase* editor);
    ~PresetFilter() override;

    // The manager's filter state: both texts with notification, the menus without.
    void setFilters (const juce::String& authorText, const juce::String& nameText, int tagMode, int ratingMode, int scopeMode);

    void handleEvent (const Event& event) override;

    SearchControl& getPresetSearch() const noexcept { return *presetSearch; }
    SearchControl& getAuthorSearch() const noexcept { return *authorSearch; }
    MenuControl& getTagMenu() const noexcept { return *tagMenu; }
    MenuControl& getRatingMenu() const noexcept { return *ratingMenu; }
    MenuControl& getScopeMenu() const noexcept { return *scopeMenu; }

    static constexpr int scopeMyPresets = 2;
    static constexpr int scopeAll = 3;

private:
    SearchControl* presetSearch;
    SearchControl* authorSearch;
    MenuControl* tagMenu;
    MenuControl* ratingMenu;
    MenuControl* scopeMenu;
};
} // namespace vn
