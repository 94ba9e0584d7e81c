# One static library with the program's own code and the JUCE modules it uses,
# so JUCE is compiled once and shared by the plug-in, the tests and the tools.

set(POLYRA_PLUGIN_DEFINITIONS
    JucePlugin_Build_VST=1
    JucePlugin_Build_VST3=0
    JucePlugin_Build_AU=0
    JucePlugin_Build_AUv3=0
    JucePlugin_Build_AAX=0
    JucePlugin_Build_RTAS=0
    JucePlugin_Build_Standalone=0
    JucePlugin_Build_Unity=0
    JucePlugin_Build_LV2=0
    JucePlugin_Enable_ARA=0
    JucePlugin_Name="Polyra2"
    JucePlugin_Desc="Polyra2"
    JucePlugin_Manufacturer="Vantorel"
    JucePlugin_ManufacturerWebsite=""
    JucePlugin_ManufacturerEmail=""
    JucePlugin_ManufacturerCode=0x566e7472
    JucePlugin_PluginCode=0x564e5032
    JucePlugin_VSTUniqueID=JucePlugin_PluginCode
    JucePlugin_VSTCategory=kPlugCategSynth
    JucePlugin_IsSynth=1
    JucePlugin_WantsMidiInput=1
    JucePlugin_ProducesMidiOutput=0
    JucePlugin_IsMidiEffect=0
    JucePlugin_EditorRequiresKeyboardFocus=1
    JucePlugin_Version=1.0.0
    JucePlugin_VersionString="1.0.0"
    JucePlugin_VersionCode=0x10000
    JucePlugin_VSTNumMidiInputs=16
    JucePlugin_VSTNumMidiOutputs=0
    "JucePlugin_PreferredChannelConfigurations={0, 2}"
)

file(GLOB_RECURSE POLYRA_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/core/*.cpp"
    "${PROJECT_SOURCE_DIR}/synth/*.cpp"
    "${PROJECT_SOURCE_DIR}/presets/*.cpp"
    "${PROJECT_SOURCE_DIR}/controls/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/state/*.cpp"
    "${PROJECT_SOURCE_DIR}/plugin/*.cpp")
# JUCE's plug-in client itself goes into the deliverable only (plugin/CMakeLists.txt).
list(FILTER POLYRA_SOURCES EXCLUDE REGEX "/plugin/(VstClient|PluginClientUtilities)\\.cpp$")

add_library(polyra_lib STATIC ${POLYRA_SOURCES})

target_link_libraries(polyra_lib
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_cryptography
        juce::juce_audio_basics
        juce::juce_audio_formats
        juce::juce_audio_processors
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::SYSLIBS
        Threads::Threads
        ${CMAKE_DL_LIBS})

# The community web service the sync talks to; the path is fixed by the program.
set(POLYRA_SERVICE_SCHEME "https" CACHE STRING "Scheme of the community web service")
set(POLYRA_SERVICE_HOST "community.polyra.invalid" CACHE STRING "Host of the community web service")

target_compile_definitions(polyra_lib
    PRIVATE
        POLYRA_SERVICE_SCHEME="${POLYRA_SERVICE_SCHEME}"
        POLYRA_SERVICE_HOST="${POLYRA_SERVICE_HOST}"
    PUBLIC
        ${POLYRA_PLUGIN_DEFINITIONS}
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CURL=1
        JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_PLUGINHOST_VST=0
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_USE_XRANDR=1
        JUCE_USE_XINERAMA=1
        JUCE_USE_XSHM=1
        JUCE_USE_XRENDER=0
        JUCE_USE_XCURSOR=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_VST_RETURN_HEX_VERSION_NUMBER_DIRECTLY=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# Re-export the JUCE module include paths and definitions without re-exporting the module sources.
target_include_directories(polyra_lib
    PUBLIC "${PROJECT_SOURCE_DIR}"
    INTERFACE $<TARGET_PROPERTY:polyra_lib,INCLUDE_DIRECTORIES>)
target_compile_definitions(polyra_lib INTERFACE $<TARGET_PROPERTY:polyra_lib,COMPILE_DEFINITIONS>)
set_target_properties(polyra_lib PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
