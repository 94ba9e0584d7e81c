#pragma once

#include "core/AllPorts.h"

namespace vn
{
class AudioProcessorBase;

// The processor's own host parameters, indices 0-452 of the host parameter list: which port
// carries each one, and their registration in host order.
class ProcessorParameters
{
public:
    static constexpr int count = 453;

    // Registers indices 0-452 with the processor, which must have none registered yet: port-store
    // members through addParameter, the modulation amounts and the two view-state parameters as
    // standalone ports through createParameter, the placeholders through addReservedParameters.
    static void registerAll (AudioProcessorBase& processor);

    // The port-store member that carries parameter index (0-452), or null where the processor
    // keeps a standalone port (placeholders, modulation amounts, "Visible Wave", "Visible EG").
    static PortBase<1, 1>* storePort (AllPorts& ports, int index);
};
} // namespace vn
