#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

    // The program and its one argument that open the address; empty when the address is not
    // http or https.
    juce::StringArray commandFor (const juce::String& address) const;

    // False when the address is refused or the program could not be started.
    bool open (const juce::String& address) const;

    // Given a function, every launcher hands it the command instead of starting a program (for
    // tests); its result is what open returns. Null starts programs again.
    using Starter = std::function<bool (const juce::StringArray& command)>;
    static void setStarter (Starter starter);

private:
    juce::String program;
};
} // namespace vn
