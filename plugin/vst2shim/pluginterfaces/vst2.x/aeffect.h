// VST 2.4 interface names for JUCE's VST client, taken from Debian's fst-dev header.
//
// fst.h declares the speaker arrangement with a flexible speaker array, while JUCE sizes and
// copies it as the fixed layout of eight speakers; a host asking for or setting the arrangement
// would then read and write past the block JUCE allocated. The type is given its eight speakers here.
// Its pin properties lack the 48 reserved bytes at the end of the SDK's (128 bytes in all), into
// which JUCE writes the terminator of a full short label; they get them back here.
//
// fst.h also leaves some constants unknown: it gives them made-up values (100000 plus a line
// number), or 0 for flags, so that JUCE compiles but talks past the host (pins without flags,
// display updates and tail sizes under opcodes no host sends or knows). Every name of that kind
// that JUCE's VST client uses gets its public VST 2.4 value below; fst.h's own enumerators are
// moved aside under a suffix so that the names can be defined once more.
#pragma once

#define VstSpeakerArrangement VstSpeakerArrangementOfFst
#define VstPinProperties VstPinPropertiesOfFst
#define audioMasterIOChanged audioMasterIOChangedOfFst
#define audioMasterGetAutomationState audioMasterGetAutomationStateOfFst
#define audioMasterVendorSpecific audioMasterVendorSpecificOfFst
#define audioMasterUpdateDisplay audioMasterUpdateDisplayOfFst
#define effSetBypass effSetBypassOfFst
#define effGetTailSize effGetTailSizeOfFst
#define effKeysRequired effKeysRequiredOfFst
#define effGetNumMidiInputChannels effGetNumMidiInputChannelsOfFst
#define effGetNumMidiOutputChannels effGetNumMidiOutputChannelsOfFst
#define kSpeakerArrStereoSurround kSpeakerArrStereoSurroundOfFst
#define kSpeakerArrStereoCenter kSpeakerArrStereoCenterOfFst
#define kSpeakerArrStereoSide kSpeakerArrStereoSideOfFst
#define kSpeakerArrStereoCLfe kSpeakerArrStereoCLfeOfFst
#define kSpeakerArr30Cine kSpeakerArr30CineOfFst
#define kSpeakerArr30Music kSpeakerArr30MusicOfFst
#define kSpeakerArr31Cine kSpeakerArr31CineOfFst
#define kSpeakerArr31Music kSpeakerArr31MusicOfFst
#define kSpeakerArr40Cine kSpeakerArr40CineOfFst
#define kSpeakerArr40Music kSpeakerArr40MusicOfFst
#define kSpeakerArr41Cine kSpeakerArr41CineOfFst
#define kSpeakerArr41Music kSpeakerArr41MusicOfFst
#define kSpeakerArr50 kSpeakerArr50OfFst
#define kSpeakerArr51 kSpeakerArr51OfFst
#define kSpeakerArr60Cine kSpeakerArr60CineOfFst
#define kSpeakerArr60Music kSpeakerArr60MusicOfFst
#define kSpeakerArr61Cine kSpeakerArr61CineOfFst
#define kSpeakerArr61Music kSpeakerArr61MusicOfFst
#define kSpeakerArr70Cine kSpeakerArr70CineOfFst
#define kSpeakerArr70Music kSpeakerArr70MusicOfFst
#define kSpeakerArr71Cine kSpeakerArr71CineOfFst
#define kSpeakerArr71Music kSpeakerArr71MusicOfFst
#define kSpeakerArr80Cine kSpeakerArr80CineOfFst
#define kSpeakerArr80Music kSpeakerArr80MusicOfFst
#define kSpeakerArr81Cine kSpeakerArr81CineOfFst
#define kSpeakerArr81Music kSpeakerArr81MusicOfFst
#define kSpeakerC kSpeakerCOfFst
#define kSpeakerLfe kSpeakerLfeOfFst
#define kSpeakerLs kSpeakerLsOfFst
#define kSpeakerRs kSpeakerRsOfFst
#define kSpeakerLc kSpeakerLcOfFst
#define kSpeakerRc kSpeakerRcOfFst
#define kSpeakerS kSpeakerSOfFst
#define kSpeakerSl kSpeakerSlOfFst
#define kSpeakerSr kSpeakerSrOfFst
#define kSpeakerTm kSpeakerTmOfFst
#define kSpeakerTfl kSpeakerTflOfFst
#define kSpeakerTfc kSpeakerTfcOfFst
#define kSpeakerTfr kSpeakerTfrOfFst
#define kSpeakerTrl kSpeakerTrlOfFst
#define kSpeakerTrc kSpeakerTrcOfFst
#define kSpeakerTrr kSpeakerTrrOfFst
#define kSpeakerLfe2 kSpeakerLfe2OfFst
#define kVstSmpte24fps kVstSmpte24fpsOfFst
#define kVstSmpte25fps kVstSmpte25fpsOfFst
#define kVstSmpte2997fps kVstSmpte2997fpsOfFst
#define kVstSmpte30fps kVstSmpte30fpsOfFst
#define kVstSmpte2997dfps kVstSmpte2997dfpsOfFst
#define kVstSmpte30dfps kVstSmpte30dfpsOfFst
#define kVstSmpteFilm16mm kVstSmpteFilm16mmOfFst
#define kVstSmpteFilm35mm kVstSmpteFilm35mmOfFst
#define kVstSmpte239fps kVstSmpte239fpsOfFst
#define kVstSmpte249fps kVstSmpte249fpsOfFst
#define kVstSmpte599fps kVstSmpte599fpsOfFst
#define kVstSmpte60fps kVstSmpte60fpsOfFst
#define kVstPinIsActive kVstPinIsActiveOfFst
#define kVstPinIsStereo kVstPinIsStereoOfFst
#define kVstPinUseSpeaker kVstPinUseSpeakerOfFst
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement
#undef VstPinProperties
#undef audioMasterIOChanged
#undef audioMasterGetAutomationState
#undef audioMasterVendorSpecific
#undef audioMasterUpdateDisplay
#undef effSetBypass
#undef effGetTailSize
#undef effKeysRequired
#undef effGetNumMidiInputChannels
#undef effGetNumMidiOutputChannels
#undef kSpeakerArrStereoSurround
#undef kSpeakerArrStereoCenter
#undef kSpeakerArrStereoSide
#undef kSpeakerArrStereoCLfe
#undef kSpeakerArr30Cine
#undef kSpeakerArr30Music
#undef kSpeakerArr31Cine
#undef kSpeakerArr31Music
#undef kSpeakerArr40Cine
#undef kSpeakerArr40Music
#undef kSpeakerArr41Cine
#undef kSpeakerArr41Music
#undef kSpeakerArr50
#undef kSpeakerArr51
#undef kSpeakerArr60Cine
#undef kSpeakerArr60Music
#undef kSpeakerArr61Cine
#undef kSpeakerArr61Music
#undef kSpeakerArr70Cine
#undef kSpeakerArr70Music
#undef kSpeakerArr71Cine
#undef kSpeakerArr71Music
#undef kSpeakerArr80Cine
#undef kSpeakerArr80Music
#undef kSpeakerArr81Cine
#undef kSpeakerArr81Music
#undef kSpeakerC
#undef kSpeakerLfe
#undef kSpeakerLs
#undef kSpeakerRs
#undef kSpeakerLc
#undef kSpeakerRc
#undef kSpeakerS
#undef kSpeakerSl
#undef kSpeakerSr
#undef kSpeakerTm
#undef kSpeakerTfl
#undef kSpeakerTfc
#undef kSpeakerTfr
#undef kSpeakerTrl
#undef kSpeakerTrc
#undef kSpeakerTrr
#undef kSpeakerLfe2
#undef kVstSmpte24fps
#undef kVstSmpte25fps
#undef kVstSmpte2997fps
#undef kVstSmpte30fps
#undef kVstSmpte2997dfps
#undef kVstSmpte30dfps
#undef kVstSmpteFilm16mm
#undef kVstSmpteFilm35mm
#undef kVstSmpte239fps
#undef kVstSmpte249fps
#undef kVstSmpte599fps
#undef kVstSmpte60fps
#undef kVstPinIsActive
#undef kVstPinIsStereo
#undef kVstPinUseSpeaker

typedef struct
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;

typedef struct
{
    char label[64];
    int flags;
    int arrangementType;
    char shortLabel[8];
    char future[48];
} VstPinProperties;

// The values of the VST 2.4 SDK's aeffect.h and aeffectx.h, as every VST 2.4 host uses them,
// typed as fst.h types the names it knows.

// Host opcodes (AudioMasterOpcodesX); GetAutomationState for hosts built on this header.
constexpr t_fstHostOpcode audioMasterIOChanged = static_cast<t_fstHostOpcode> (13);
constexpr t_fstHostOpcode audioMasterGetAutomationState = static_cast<t_fstHostOpcode> (24);
constexpr t_fstHostOpcode audioMasterVendorSpecific = static_cast<t_fstHostOpcode> (35);
constexpr t_fstHostOpcode audioMasterUpdateDisplay = static_cast<t_fstHostOpcode> (42);

// Effect opcodes (AEffectXOpcodes; KeysRequired among its deprecated ones).
constexpr t_fstPluginOpcode effSetBypass = static_cast<t_fstPluginOpcode> (44);
constexpr t_fstPluginOpcode effGetTailSize = static_cast<t_fstPluginOpcode> (52);
constexpr t_fstPluginOpcode effKeysRequired = static_cast<t_fstPluginOpcode> (57);
constexpr t_fstPluginOpcode effGetNumMidiInputChannels = static_cast<t_fstPluginOpcode> (78);
constexpr t_fstPluginOpcode effGetNumMidiOutputChannels = static_cast<t_fstPluginOpcode> (79);

// Pin flags of VstPinProperties (VstPinPropertiesFlags).
enum
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};

// Speaker arrangement types (VstSpeakerArrangementType): Mono 0 and Stereo 1, which fst.h
// knows, then these in order.
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoSurround = static_cast<t_fstSpeakerArrangementType> (2);
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoCenter = static_cast<t_fstSpeakerArrangementType> (3);
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoSide = static_cast<t_fstSpeakerArrangementType> (4);
constexpr t_fstSpeakerArrangementType kSpeakerArrStereoCLfe = static_cast<t_fstSpeakerArrangementType> (5);
constexpr t_fstSpeakerArrangementType kSpeakerArr30Cine = static_cast<t_fstSpeakerArrangementType> (6);
constexpr t_fstSpeakerArrangementType kSpeakerArr30Music = static_cast<t_fstSpeakerArrangementType> (7);
constexpr t_fstSpeakerArrangementType kSpeakerArr31Cine = static_cast<t_fstSpeakerArrangementType> (8);
constexpr t_fstSpeakerArrangementType kSpeakerArr31Music = static_cast<t_fstSpeakerArrangementType> (9);
constexpr t_fstSpeakerArrangementType kSpeakerArr40Cine = static_cast<t_fstSpeakerArrangementType> (10);
constexpr t_fstSpeakerArrangementType kSpeakerArr40Music = static_cast<t_fstSpeakerArrangementType> (11);
constexpr t_fstSpeakerArrangementType kSpeakerArr41Cine = static_cast<t_fstSpeakerArrangementType> (12);
constexpr t_fstSpeakerArrangementType kSpeakerArr41Music = static_cast<t_fstSpeakerArrangementType> (13);
constexpr t_fstSpeakerArrangementType kSpeakerArr50 = static_cast<t_fstSpeakerArrangementType> (14);
constexpr t_fstSpeakerArrangementType kSpeakerArr51 = static_cast<t_fstSpeakerArrangementType> (15);
constexpr t_fstSpeakerArrangementType kSpeakerArr60Cine = static_cast<t_fstSpeakerArrangementType> (16);
constexpr t_fstSpeakerArrangementType kSpeakerArr60Music = static_cast<t_fstSpeakerArrangementType> (17);
constexpr t_fstSpeakerArrangementType kSpeakerArr61Cine = static_cast<t_fstSpeakerArrangementType> (18);
constexpr t_fstSpeakerArrangementType kSpeakerArr61Music = static_cast<t_fstSpeakerArrangementType> (19);
constexpr t_fstSpeakerArrangementType kSpeakerArr70Cine = static_cast<t_fstSpeakerArrangementType> (20);
constexpr t_fstSpeakerArrangementType kSpeakerArr70Music = static_cast<t_fstSpeakerArrangementType> (21);
constexpr t_fstSpeakerArrangementType kSpeakerArr71Cine = static_cast<t_fstSpeakerArrangementType> (22);
constexpr t_fstSpeakerArrangementType kSpeakerArr71Music = static_cast<t_fstSpeakerArrangementType> (23);
constexpr t_fstSpeakerArrangementType kSpeakerArr80Cine = static_cast<t_fstSpeakerArrangementType> (24);
constexpr t_fstSpeakerArrangementType kSpeakerArr80Music = static_cast<t_fstSpeakerArrangementType> (25);
constexpr t_fstSpeakerArrangementType kSpeakerArr81Cine = static_cast<t_fstSpeakerArrangementType> (26);
constexpr t_fstSpeakerArrangementType kSpeakerArr81Music = static_cast<t_fstSpeakerArrangementType> (27);

// Speaker types (VstSpeakerType): M 0, L 1 and R 2, which fst.h knows, then these in order.
constexpr t_fstSpeakerArrangementType kSpeakerC = static_cast<t_fstSpeakerArrangementType> (3);
constexpr t_fstSpeakerArrangementType kSpeakerLfe = static_cast<t_fstSpeakerArrangementType> (4);
constexpr t_fstSpeakerArrangementType kSpeakerLs = static_cast<t_fstSpeakerArrangementType> (5);
constexpr t_fstSpeakerArrangementType kSpeakerRs = static_cast<t_fstSpeakerArrangementType> (6);
constexpr t_fstSpeakerArrangementType kSpeakerLc = static_cast<t_fstSpeakerArrangementType> (7);
constexpr t_fstSpeakerArrangementType kSpeakerRc = static_cast<t_fstSpeakerArrangementType> (8);
constexpr t_fstSpeakerArrangementType kSpeakerS = static_cast<t_fstSpeakerArrangementType> (9);
constexpr t_fstSpeakerArrangementType kSpeakerSl = static_cast<t_fstSpeakerArrangementType> (10);
constexpr t_fstSpeakerArrangementType kSpeakerSr = static_cast<t_fstSpeakerArrangementType> (11);
constexpr t_fstSpeakerArrangementType kSpeakerTm = static_cast<t_fstSpeakerArrangementType> (12);
constexpr t_fstSpeakerArrangementType kSpeakerTfl = static_cast<t_fstSpeakerArrangementType> (13);
constexpr t_fstSpeakerArrangementType kSpeakerTfc = static_cast<t_fstSpeakerArrangementType> (14);
constexpr t_fstSpeakerArrangementType kSpeakerTfr = static_cast<t_fstSpeakerArrangementType> (15);
constexpr t_fstSpeakerArrangementType kSpeakerTrl = static_cast<t_fstSpeakerArrangementType> (16);
constexpr t_fstSpeakerArrangementType kSpeakerTrc = static_cast<t_fstSpeakerArrangementType> (17);
constexpr t_fstSpeakerArrangementType kSpeakerTrr = static_cast<t_fstSpeakerArrangementType> (18);
constexpr t_fstSpeakerArrangementType kSpeakerLfe2 = static_cast<t_fstSpeakerArrangementType> (19);

// SMPTE frame rates of VstTimeInfo (VstSmpteFrameRate); 8 and 9 are unused.
constexpr t_fstSmpteFrameRates kVstSmpte24fps = static_cast<t_fstSmpteFrameRates> (0);
constexpr t_fstSmpteFrameRates kVstSmpte25fps = static_cast<t_fstSmpteFrameRates> (1);
constexpr t_fstSmpteFrameRates kVstSmpte2997fps = static_cast<t_fstSmpteFrameRates> (2);
constexpr t_fstSmpteFrameRates kVstSmpte30fps = static_cast<t_fstSmpteFrameRates> (3);
constexpr t_fstSmpteFrameRates kVstSmpte2997dfps = static_cast<t_fstSmpteFrameRates> (4);
constexpr t_fstSmpteFrameRates kVstSmpte30dfps = static_cast<t_fstSmpteFrameRates> (5);
constexpr t_fstSmpteFrameRates kVstSmpteFilm16mm = static_cast<t_fstSmpteFrameRates> (6);
constexpr t_fstSmpteFrameRates kVstSmpteFilm35mm = static_cast<t_fstSmpteFrameRates> (7);
constexpr t_fstSmpteFrameRates kVstSmpte239fps = static_cast<t_fstSmpteFrameRates> (10);
constexpr t_fstSmpteFrameRates kVstSmpte249fps = static_cast<t_fstSmpteFrameRates> (11);
constexpr t_fstSmpteFrameRates kVstSmpte599fps = static_cast<t_fstSmpteFrameRates> (12);
constexpr t_fstSmpteFrameRates kVstSmpte60fps = static_cast<t_fstSmpteFrameRates> (13);
