/*
 * Creates the shared objects in a node without a parent and copies their pointers into a node with
 * one, so a parent has to be constructed before its children and destroyed after them.
 */
#include "core/AudioNode.h"

namespace vn
{
AudioNode::AudioNode (AudioNode* parentNode) : parent (parentNode)
{
    if (parent != nullptr)
    {
        ports = parent->ports;
        math = parent->math;
        dispatcher = parent->dispatcher;
    }
    else
    {
        dispatcher = new EventDispatcher (EventDispatcher::immediate);
        ports = new AllPorts();
        math = new AudioMath();
    }
    EventPoster::setDispatcher (dispatcher);
    EventResponder::setDispatcher (dispatcher);
}

AudioNode::~AudioNode()
{
    if (parent == nullptr)
    {
        delete dispatcher;
        delete ports;
        delete math;
        dispatcher = nullptr;
        ports = nullptr;
        math = nullptr;
    }
}
} // namespace vn
