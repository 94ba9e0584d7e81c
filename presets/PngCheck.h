#pragma once

#include <cstddef>

namespace vn
{
// Whether the bytes are a complete PNG image that decodes without error. Checked with libpng's
// own error handling: JUCE's PNG reader cannot recover from a damaged file past its signature
// (its error handler jumps into a finished stack frame), so bytes from old tables or from
// outside are checked here before anything treats them as a picture.
bool isDecodablePng (const void* data, std::size_t size);
} // namespace vn
