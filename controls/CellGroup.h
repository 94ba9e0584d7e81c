#pragma once

#include "controls/AudioControl.h"
#include "controls/ValueFormatters.h"

#include <vector>

namespace vn
{
class ParamDisplay;

/*  A compact value display for a setting that exists once per oscillator. Closed (30 x 11) it
    shows one head text ("X" while the cells differ); under the pointer or a macro drag it opens
    into one cell per oscillator. Dragging the head moves every cell; a macro dropped on a cell
    targets that cell's parameter.
*/
class CellGroup : public AudioControl
{
public:
    static constexpr int cellPitch = 36;
    static constexpr int closedWidth = 30;
    static constexpr int closedHeight = 11;

    CellGroup (AudioEditorBase* editor, int parameterIndex, ValueFormatter formatter, const juce::String& helpText,
               float defaultValue);
    ~CellGroup() override;

    void addCell (int parameterIndex, const juce::String& text);

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void parameterValueChanged (int parameterIndex, float value) override;

    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    bool isExpanded() const noexcept { return expanded; }
    ParamDisplay& getHead() noexcept { return *headDisplay; }
    ParamDisplay& getCell (int index) noexcept { return *cells[static_cast<size_t> (index)]; }
    int getNumCells() const noexcept { return static_cast<int> (cells.size()); }

private:
    bool anyCellSelectedForLearning() const;
    void open();
    void close();
    juce::Rectangle<int> openBounds() const;
    void fixTexts();
    SourceDetails relativeTo (const SourceDetails& details, juce::Component& cell) const;

    ParamDisplay* headDisplay;
    std::vector<ParamDisplay*> cells;
    std::vector<juce::String> cellTexts;
    bool expanded = false;
    bool learnSelectionShown = false;
    float defaultValue;
    ValueFormatter formatter;
};
} // namespace vn
