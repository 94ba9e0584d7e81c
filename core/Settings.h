#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// The user's settings: string values by name ("Polyphony", "Username"), kept in
// <userApplicationDataDirectory>/Vantorel/Polyra2/settings.xml. JUCE 7.0.5 reads that folder as
// ~/.config, from HOME: it looks for XDG_CONFIG_HOME only in ~/.config/user-dirs.dirs, never in
// the environment.
// Every read and write goes to the file under a lock shared by all threads and all processes
// (plug-in instances in several hosts), and a write replaces the file in one rename, so a
// value is never lost to a concurrent write of another value nor read half-written.

// The text stored under name; the empty text when it was never written or cannot be read.
juce::String getSetting (const juce::String& name);

// Stores the text under name (creating the file when missing). Failures are not reported.
void setSetting (const juce::String& name, const juce::String& value);

// The settings file.
juce::File getSettingsFile();
} // namespace vn
