#pragma once

#include "controls/Control.h"

#include <memory>

namespace vn
{
class ButtonControl;

// The thin bar of the progress panel: dark, filled from the left by fillFraction.
class ProgressBar : public Control
{
public:
    explicit ProgressBar (ControlEditor* owner);

    void paint (juce::Graphics&) override;

    float fillFraction = 0.0f;
};

/*  The sync's progress in place of the Sync button: the bar, a cancel button (action event 14)
    and a one-line status text. The panel itself stays visible; setVisible shows or hides its
    children. The first paint after a progress change posts action event 115 once.
*/
class ProgressPanel : public Control
{
public:
    explicit ProgressPanel (ControlEditor* owner);
    ~ProgressPanel() override;

    void setVisible (bool show) override;
    void setCancelButtonVisible (bool show);
    void setProgress (float fraction);
    void setStatusText (const juce::String& text);
    void restoreBarSize();

    void paint (juce::Graphics&) override;

    ProgressBar& getBar() const noexcept { return *bar; }
    juce::Label& getStatusLabel() const noexcept { return *statusLabel; }
    ButtonControl& getCancelButton() const noexcept { return *cancelButton; }

private:
    std::unique_ptr<ProgressBar> bar;
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<ButtonControl> cancelButton;
    bool progressChanged = false;
};
} // namespace vn
