// The helpers JUCE's plug-in clients share (host type detection, vendor-specific opcodes).
#include <juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp>
