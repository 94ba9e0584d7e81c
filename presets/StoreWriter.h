#pragma once

#include "presets/Files.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace vn
{
/*  The one way a file gets into the preset store: the factory files and presets.db on first
    start, saved presets, pictures moved out of old tables, and downloaded presets and pictures.

    The bytes go to a temporary file beside the target, which is flushed, closed and read back;
    only when every byte arrived is it renamed into place. On any failure the temporary file is
    removed, nothing is left under the target's name and the reason is returned. JUCE's streams
    do not report a short write (a full disk, a file-size limit), hence the read-back.

    A store file is named by its content, so one whose size or hash is wrong counts as missing:
    writing over it is how it gets mended. Thread-safe: no state beyond the store root.
*/
class StoreWriter
{
public:
    StoreWriter();
    virtual ~StoreWriter();

    // Writes the bytes as the store file of the hash, unless the store holds them already.
    // The bytes must be named by the hash (preset or picture rule); anything else is refused
    // before a byte is written.
    juce::Result writeStoreFile (const juce::String& hash, const void* data, std::size_t size) const;

    // Whether the store file of the hash is complete: exactly `size` bytes, named by its content.
    bool holdsStoreFile (const juce::String& hash, std::int64_t size) const;
    // The same when the size is not known yet (before a download): any size up to maxStoreFileSize.
    bool holdsStoreFile (const juce::String& hash) const;

    // Larger than any preset record or profile picture; a bigger file is no store file.
    static constexpr std::int64_t maxStoreFileSize = 1 << 20;

    // Writes any file whole or not at all (the database unpacked from the archive).
    static juce::Result writeFile (const juce::File& target, const void* data, std::size_t size);

    // Reads the store file of the hash into bytes when it is complete and at most maxSize bytes
    // long; false otherwise (bytes then hold nothing of use). Never reads more than maxSize + 1.
    bool readStoreFile (const juce::String& hash, std::int64_t maxSize, juce::MemoryBlock& bytes) const;

private:
    Files files;
};
} // namespace vn
