/*
 * Writes content-named files into the store and reads them back with their names checked. A store
 * write tests the bytes against their hash, stops early when a good copy is already held, and
 * otherwise hands over to the plain file writer, which knows nothing of hashes. Both forms of the
 * held test go through the same read, so a file counts as held exactly when it could also be read.
 */
#include "presets/StoreWriter.h"

#include "presets/Hashes.h"

#include "core/Folders.h"

#include <cstring>

namespace vn
{
namespace
{
juce::Result failure (const juce::File& target, const juce::String& reason)
{
    return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + reason);
}

// Whether the file holds exactly these bytes.
bool holdsBytes (const juce::File& file, const void* data, std::size_t size)
{
    if (file.getSize() != (std::int64_t) size)
        return false;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    juce::MemoryBlock stored;
    // Asking for one byte more than expected exposes a longer file: for 10 expected bytes, up to
    // 11 are requested and exactly 10 must come back.
    if (size > 0 && in.readIntoMemoryBlock (stored, (ssize_t) size + 1) != size)
        return false;
    return size == 0 || std::memcmp (stored.getData(), data, size) == 0;
}
} // namespace

StoreWriter::StoreWriter() = default;
StoreWriter::~StoreWriter() = default;

juce::Result StoreWriter::writeFile (const juce::File& target, const void* data, std::size_t size)
{
    // Null data is accepted for an empty file, which is why the write and the comparison both
    // check the size first.
    if (data == nullptr && size > 0)
        return failure (target, "no data");
    // The folder has to exist first, because the temporary file is created beside the target.
    if (! makeFolder (target.getParentDirectory()))
        return failure (target, "its folder cannot be created");

    // Removed by its destructor whenever it was not renamed into place.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        // The inner block closes the stream before the file is measured, read back and renamed;
        // Windows does not rename a file that is still open for writing.
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return failure (target, out.getStatus().getErrorMessage());
        if (size > 0 && ! out.write (data, size))
            return failure (target, out.getStatus().failed() ? out.getStatus().getErrorMessage() : "write failed");
        out.flush();
        if (out.getStatus().failed())
            return failure (target, out.getStatus().getErrorMessage());
    }

    const auto written = temporary.getFile().getSize();
    if (written != (std::int64_t) size)
        return failure (target, "only " + juce::String (written) + " of " + juce::String ((std::int64_t) size)
                                    + " bytes were written (is the disk full?)");
    if (! holdsBytes (temporary.getFile(), data, size))
        return failure (target, "the written bytes read back differently");
    if (! temporary.overwriteTargetFileWithTemporary())
        return failure (target, "it cannot be renamed into place");
    return juce::Result::ok();
}

juce::Result StoreWriter::writeStoreFile (const juce::String& hash, const void* data, std::size_t size) const
{
    const auto path = files.getPathForHash (hash);
    if (path.isEmpty())
        return juce::Result::fail ("\"" + hash + "\" names no store file");
    if (data == nullptr && size > 0)
        return juce::Result::fail ("no data for " + hash);
    if (! isHashOf (hash, data, size))
        return juce::Result::fail ("the bytes for " + hash + " are not named by that hash");
    // Checked after the hash test, so wrong bytes are refused even when a good file is already
    // stored.
    if (holdsStoreFile (hash, (std::int64_t) size))
        return juce::Result::ok();
    return writeFile (juce::File (path), data, size);
}

bool StoreWriter::readStoreFile (const juce::String& hash, std::int64_t maxSize, juce::MemoryBlock& bytes) const
{
    bytes.reset();
    const auto path = files.getPathForHash (hash);
    if (path.isEmpty() || maxSize < 0)
        return false;
    const juce::File file (path);
    // The size is tested before reading, so an oversized file is turned away without loading it.
    if (! file.existsAsFile() || file.getSize() > maxSize)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;
    // One byte more than allowed shows a file that grew meanwhile.
    in.readIntoMemoryBlock (bytes, (ssize_t) maxSize + 1);
    return (std::int64_t) bytes.getSize() <= maxSize && isHashOf (hash, bytes.getData(), bytes.getSize());
}

bool StoreWriter::holdsStoreFile (const juce::String& hash, std::int64_t size) const
{
    juce::MemoryBlock bytes;
    // The size serves as the read limit too: for 500, a file of 501 bytes fails in the read and
    // one of 499 fails the comparison.
    return readStoreFile (hash, size, bytes) && (std::int64_t) bytes.getSize() == size;
}

bool StoreWriter::holdsStoreFile (const juce::String& hash) const
{
    juce::MemoryBlock bytes;
    return readStoreFile (hash, maxStoreFileSize, bytes);
}
} // namespace vn
