#pragma once

#include "core/EventPoster.h"
#include "core/EventResponder.h"

namespace vn
{
class EventDispatcher;

/*  The toggle states of the editor's buttons, kept by the processor so that they survive the
    editor. The processor creates it with its own dispatcher and keeps it for its whole life; the
    editor's buttons register with it and it answers their action events itself. For now it holds
    no buttons: nothing registers with it until the editor exists.
*/
class ButtonStates : public EventPoster, public EventResponder
{
public:
    explicit ButtonStates (EventDispatcher* processorDispatcher);
    ~ButtonStates() override;

    ButtonStates (const ButtonStates&) = delete;
    ButtonStates& operator= (const ButtonStates&) = delete;
};
} // namespace vn
