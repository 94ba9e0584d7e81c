// JUCE's VST 2.4 client, compiled into the plug-in library only.
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
