/*
 * Keeps one head display and a row of per-parameter cells in step. Values arrive through
 * parameterValueChanged, which updates the matching cells and then derives the head's text from
 * them; edits of the head also reach the other cells' parameters through the links addCell makes.
 * The pointer and drag handlers switch between the closed and the open size, and the expanded flag
 * tells paint which state to draw. Paint also finishes what the handlers leave: it closes the
 * group once a learn selection has ended and swaps empty and "0" texts.
 */
#include "controls/CellGroup.h"

#include "controls/Font.h"
#include "controls/Label.h"
#include "controls/Palette.h"
#include "controls/ParamDisplay.h"

namespace vn
{
namespace
{
const char* const cellHelpSuffix = "\n\nUse the overlaying fields to set individual settings for each oscillator.";
}

CellGroup::CellGroup (AudioEditorBase* editorBase, int parameterIndex, ValueFormatter formatterToUse,
                      const juce::String& helpText, float defaultValueToUse)
    : AudioControl (editorBase, parameterIndex, helpText + cellHelpSuffix, true, false),
      headDisplay (new ParamDisplay (editorBase, parameterIndex, helpText, defaultValueToUse, false, true)),
      defaultValue (defaultValueToUse),
      formatter (formatterToUse)
{
    // AudioControl::isInCellGroup looks for this ID on the parent, so the head and the cells would
    // no longer be recognised as grouped if it changed.
    setComponentID ("CellGroup");
    // 20 is JUCE's horizontallyCentred (4) plus bottom (16).
    headDisplay->setJustification (juce::Justification (20));
    headDisplay->setFormatter (formatter);
    headDisplay->setDisplayBounds (0, 1, closedWidth, 10);
    // Pointer events over a child go to that child, so the group listens to the head, and in
    // addCell to each cell, to get their enter, move and exit too.
    headDisplay->addMouseListener (this, true);
    addAndMakeVisible (headDisplay);
    setSize (closedWidth, closedHeight);
}

CellGroup::~CellGroup()
{
    // A JUCE component does not delete its children when it goes, and the head and cells are held
    // by raw pointers, so they are deleted here.
    deleteAllChildren();
}

void CellGroup::addCell (int parameterIndex, const juce::String& text)
{
    auto* cell = new ParamDisplay (editor, parameterIndex, getHelpText(), defaultValue, false, true);
    cell->setColours (juce::Colour (0xff141414), accentShadeColour.withAlpha (1.0f));
    cell->setJustification (juce::Justification (20));
    cell->setFormatter (formatter);
    // The slot comes from the count before push_back: the first cell gets x = 21, the second 1 *
    // 36 + 21 = 57.
    cell->setDisplayBounds (static_cast<int> (cells.size()) * cellPitch + 21, 28, 30, 10);
    cell->addMouseListener (this, true);
    cells.push_back (cell);
    // It lies outside the closed group and shows only while the group is open.
    addAndMakeVisible (cell);
    cellTexts.push_back (text);
    // The head is already bound to the group's own parameter, so only the others are linked.
    if (parameterIndex != getParameterIndex())
        headDisplay->addLinkedParameter (parameterIndex);
}

bool CellGroup::anyCellSelectedForLearning() const
{
    for (auto* cell : cells)
        if (cell->isLearnSelected())
            return true;
    return false;
}

juce::Rectangle<int> CellGroup::openBounds() const
{
    // Three cells give 3 * 36 + 15 = 123 by 42; the top left stays where it is, so the head does
    // not move.
    return { getX(), getY(), static_cast<int> (cells.size()) * cellPitch + 15, 42 };
}

void CellGroup::open()
{
    expanded = true;
    setBounds (openBounds());
    toFront (false);
}

void CellGroup::close()
{
    expanded = false;
    setSize (closedWidth, closedHeight);
}

void CellGroup::mouseEnter (const juce::MouseEvent& event)
{
    Control::mouseEnter (event);
    open();
}

void CellGroup::mouseExit (const juce::MouseEvent& event)
{
    // While a cell is selected for learning, the group stays open and its help text is not
    // cleared; paint closes it after the selection ends.
    if (anyCellSelectedForLearning())
        return;
    Control::mouseExit (event);
    close();
}

void CellGroup::mouseMove (const juce::MouseEvent& event)
{
    if (anyCellSelectedForLearning())
        return;
    // The event may come from the head or a cell, in that child's coordinates, so it is converted
    // before the limits are tested.
    const auto p = event.getEventRelativeTo (this).getPosition();
    // The corners of the open group beside the head and below it are empty: leaving through
    // them closes the group (the open flag stays until the pointer leaves).
    if ((p.x >= 32 && p.y <= 9) || (p.x <= 9 && p.y >= 13))
        setSize (closedWidth, closedHeight);
}

void CellGroup::parameterValueChanged (int parameterIndex, float value)
{
    for (auto* cell : cells)
        if (cell->getParameterIndex() == parameterIndex)
            cell->setValue (value);

    // The comparison with the first cell is exact. Cells at 0.2, 0.5 and 0.5 give "X"; when the
    // first one receives 0.5 too, the loop passes and the head shows that value. Without cells the
    // loop never runs, so front() is not called.
    for (auto* cell : cells)
        if (cell->getValue() != cells.front()->getValue())
        {
            headDisplay->setText ("X");
            return;
        }

    // Formatted again even when the value is unchanged (the head may show "X").
    headDisplay->setValue (value == 0.0f ? 1.0f : 0.0f);
    headDisplay->setValue (value);
    if (expanded && headDisplay->getText().isEmpty())
        headDisplay->setText ("0");
    else if (! expanded && headDisplay->getText() == "0")
        headDisplay->setText ({});
}

// Opening and closing change only the flag and the bounds, so paint calls this to show a zero
// while open and leave it blank while closed.
void CellGroup::fixTexts()
{
    auto fix = [this] (ParamDisplay& display)
    {
        if (expanded && display.getText().isEmpty())
            display.setText ("0");
        else if (! expanded && display.getText() == "0")
            display.setText ({});
    };
    fix (*headDisplay);
    for (auto* cell : cells)
        fix (*cell);
}

void CellGroup::paint (juce::Graphics& g)
{
    const bool anySelected = anyCellSelectedForLearning();
    if (! anySelected && learnSelectionShown)
    {
        // The learn selection kept the group open after the pointer left: close it in size too,
        // or its hidden cells would take the clicks meant for the controls under them.
        close();
        if (auto* parent = getParentComponent())
            parent->repaint();
    }
    learnSelectionShown = anySelected;

    if (expanded)
    {
        headDisplay->setColours (highlightTextColour, highlightTextColour);
        const int count = static_cast<int> (cells.size());
        g.setColour (accentShadeColour);
        // The panel ends at the edges of openBounds: for three cells 11 + 112 = 123 across and 10
        // + 32 = 42 down.
        g.fillRoundedRectangle (11.0f, 10.0f, static_cast<float> (count * cellPitch + 4), 32.0f, 3.0f);
        g.setFont (Font (0, 0));
        g.setColour (juce::Colour (0xffbbbbbb));
        g.drawSingleLineText ("OSCs:", 15, 22);
        for (int j = 0; j < count; ++j)
        {
            g.fillRoundedRectangle (static_cast<float> (26 + cellPitch * j), 27.0f, 21.0f, 12.0f, 2.0f);
            g.drawSingleLineText (cellTexts[static_cast<size_t> (j)] + ":", 15 + cellPitch * j, 36);
        }
    }
    else
    {
        headDisplay->setColours (textColour, highlightTextColour);
        for (auto* cell : cells)
            if (cell->isLearnSelected())
                cell->performMidiLearnClick();
    }
    fixTexts();
}

AudioControl::SourceDetails CellGroup::relativeTo (const SourceDetails& details, juce::Component& cell) const
{
    // A drag at (60, 30) in the group becomes (3, 2) for a cell whose top left is (57, 28).
    return SourceDetails (details.description, details.sourceComponent.get(),
                          details.localPosition - cell.getPosition());
}

void CellGroup::itemDragEnter (const SourceDetails& details)
{
    AudioControl::itemDragEnter (details);
    open();
}

void CellGroup::itemDragMove (const SourceDetails& details)
{
    // The group is the drop target JUCE sees, so it passes the drag on itself. Every move sends an
    // enter to the cell under the pointer and an exit to the others, so a cell gets these calls
    // repeatedly.
    for (auto* cell : cells)
    {
        if (cell->getBounds().contains (details.localPosition))
            cell->itemDragEnter (relativeTo (details, *cell));
        else
            cell->itemDragExit (relativeTo (details, *cell));
    }
}

void CellGroup::itemDragExit (const SourceDetails& details)
{
    AudioControl::itemDragExit (details);
    // A drag that leaves straight from a cell got no move off it.
    for (auto* cell : cells)
        if (cell->isDragOver())
            cell->itemDragExit (relativeTo (details, *cell));
    close();
}

void CellGroup::itemDropped (const SourceDetails& details)
{
    // A drop between the cells is passed to none of them; the group closes either way.
    for (auto* cell : cells)
        if (cell->getBounds().contains (details.localPosition))
            cell->itemDropped (relativeTo (details, *cell));
    expanded = false;
    setSize (closedWidth, closedHeight);
}
} // namespace vn
