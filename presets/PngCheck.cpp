/*
 * Decodes a whole PNG into a scratch buffer with libpng's simplified API and reports only whether
 * that worked; the pixels are thrown away.
 */
#include "presets/PngCheck.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace vn
{
bool isDecodablePng (const void* data, std::size_t size)
{
    if (data == nullptr || size < 8 || png_sig_cmp (static_cast<png_const_bytep> (data), 0, 8) != 0)
        return false;

    png_image image;
    // libpng requires the structure zeroed, with the version set, before the first call.
    std::memset (&image, 0, sizeof (image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&image, data, size) == 0)
        return false;

    // Profile pictures are small; refuse absurd dimensions instead of allocating for them.
    if (image.width == 0 || image.height == 0 || (std::size_t) image.width * image.height > 4096u * 4096u)
    {
        // The successful header read left libpng state attached to image, which an early return
        // must release.
        png_image_free (&image);
        return false;
    }

    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels (PNG_IMAGE_SIZE (image));
    const bool ok = png_image_finish_read (&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free (&image);
    return ok;
}
} // namespace vn
