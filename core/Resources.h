#pragma once

#include <cstddef>

namespace vn::resources
{
struct Blob
{
    const unsigned char* data = nullptr;
    std::size_t size = 0;

    bool isEmpty() const noexcept { return size == 0; }
};

// The built-in file registered under name, or an empty blob when there is none.
Blob find (const char* name) noexcept;
} // namespace vn::resources
