/*
 * Answers a lookup of any name with a default-constructed Blob.
 */
#include "core/Resources.h"

namespace vn::resources
{
Blob find (const char*) noexcept { return {}; }
} // namespace vn::resources
