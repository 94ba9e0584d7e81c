#pragma once

#include "core/Event.h"

namespace vn
{
class EventDispatcher;

// Mix-in of every object that receives bus events. A responder registers for (type, id) pairs
// and must outlive its registrations (they end only with the dispatcher).
class EventResponder
{
public:
    EventResponder() = default;
    virtual ~EventResponder() = default;

    void setDispatcher (EventDispatcher* d) noexcept { responderDispatcher = d; }
    EventDispatcher* getResponderDispatcher() const noexcept { return responderDispatcher; }

    // Registers this responder with its dispatcher for events of that type and id.
    void registerForEvent (int type, int id);

    // Called for every delivered event of a registered pair; tell events apart by id and read
    // the payload of the concrete class. The default does nothing.
    virtual void handleEvent (const Event& event);

protected:
    EventDispatcher* responderDispatcher = nullptr;
};
} // namespace vn
