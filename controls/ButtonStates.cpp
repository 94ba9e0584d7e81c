#include "controls/ButtonStates.h"

namespace vn
{
ButtonStates::ButtonStates (EventDispatcher* processorDispatcher)
{
    EventPoster::setDispatcher (processorDispatcher);
    EventResponder::setDispatcher (processorDispatcher);
}

ButtonStates::~ButtonStates() = default;
} // namespace vn
