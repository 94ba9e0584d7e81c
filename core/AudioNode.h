#pragma once

#include "core/AllPorts.h"
#include "core/AudioMath.h"
#include "core/EventDispatcher.h"
#include "core/EventPoster.h"
#include "core/EventResponder.h"

namespace vn
{
/*  Base of every processing object. It gives its object the three things an instance shares:
    the processor-side event dispatcher (immediate delivery), the port store and the DSP context.

    The root node (no parent: the processor's own node) creates them, in that order, and deletes
    them, in the same order, when it is destroyed; every other node borrows them from its parent.
    A node never outlives the root of its instance. The poster and the responder part both post
    to and register with `dispatcher`.
*/
class AudioNode : public EventPoster, public EventResponder
{
public:
    explicit AudioNode (AudioNode* parentNode);
    ~AudioNode() override;

    AudioNode (const AudioNode&) = delete;
    AudioNode& operator= (const AudioNode&) = delete;

    AllPorts* ports;
    AudioMath* math;
    AudioNode* parent;
    EventDispatcher* dispatcher;
};
} // namespace vn
