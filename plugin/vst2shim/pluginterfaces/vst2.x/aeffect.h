// VST 2.4 interface names for JUCE's VST client, taken from Debian's fst-dev header.
//
// fst.h declares the speaker arrangement with a flexible speaker array, while JUCE sizes and
// copies it as the fixed layout of eight speakers; a host asking for or setting the arrangement
// would then read and write past the block JUCE allocated. The type is given its eight speakers here.
#pragma once

#define VstSpeakerArrangement VstSpeakerArrangementOfFst
#include <pluginterfaces/fst/aeffect.h>
#undef VstSpeakerArrangement

typedef struct
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
} VstSpeakerArrangement;
