/*
 * Makes a folder path in up to five attempts, judging success by whether the directory exists, not
 * by what the creation reports.
 */
#include "core/Folders.h"

#include <filesystem>

namespace vn
{
bool makeFolder (const juce::File& folder)
{
    const std::filesystem::path path (folder.getFullPathName().toStdString());
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        std::error_code error;
        std::filesystem::create_directories (path, error);
        if (std::filesystem::is_directory (path, error))
            return true;
    }
    return false;
}
} // namespace vn
