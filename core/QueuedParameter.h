#pragma once

namespace vn
{
// One entry of the editor's parameter ring: a parameter's new step (stepped) or normalised
// value (continuous). The other field stays 0.
struct QueuedParameter
{
    int parameterIndex = -1;
    bool isStepped = false;
    float value = 0.0f;
    int step = 0;
};
} // namespace vn
