/*
 * Puts the oscillator speed type at its last step on construction.
 */
#include "core/AllPorts.h"

namespace vn
{
AllPortsPolyraAndPolyraLite::AllPortsPolyraAndPolyraLite() noexcept
{
    oscSpeedType.setStepIndex (6);
}

AllPorts::~AllPorts() = default;
} // namespace vn
