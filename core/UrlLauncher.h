#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
/*  Opens an address in the desktop's web browser: the opener program (xdg-open) is started with
    the address as its one argument, never through a shell, so nothing in the address is expanded.
    The child is reaped on a thread of its own. Any thread.
*/
class UrlLauncher
{
public:
    explicit UrlLauncher (juce::String program = "xdg-open");

    // False when the address is not http or https or the program could not be started.
    bool open (const juce::String& address) const;

private:
    juce::String program;
};
} // namespace vn
