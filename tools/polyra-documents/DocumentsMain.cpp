// Turns a readable document source into a built-in binary document.
// Usage: polyra-documents SOURCE.txt OUTPUT.bin VERSION [PRESET.bin]
// Prints the preset hash of the program as a preset file holds it (the version-12 record with
// its name cleared) and, given PRESET.bin, writes that preset file too (for the factory archive).
#include "DocumentSource.h"

#include "core/Document.h"
#include "presets/Hashes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

static bool writeFile (const char* path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    out.close();
    if (! out)
        std::fprintf (stderr, "polyra-documents: cannot write %s\n", path);
    return static_cast<bool> (out);
}

int main (int argc, char** argv)
{
    if (argc != 4 && argc != 5)
    {
        std::fprintf (stderr, "usage: polyra-documents SOURCE.txt OUTPUT.bin VERSION [PRESET.bin]\n");
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);
    if (! in)
    {
        std::fprintf (stderr, "polyra-documents: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    const auto source = vn::documents::parseSource (text);
    if (! source.errors.empty())
    {
        for (const auto& e : source.errors)
            std::fprintf (stderr, "%s: %s\n", argv[1], e.c_str());
        return 1;
    }

    std::string error;
    const auto document = vn::documents::writeDocument (source.record, std::atoi (argv[3]), error);
    if (document.empty())
    {
        std::fprintf (stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }

    // A preset file is stored nameless, as the editor saves one.
    auto presetFile = source.record;
    vn::Document::writeName (presetFile.data() + vn::Document::nameOffset, vn::Document::nameSize, {});
    if (! writeFile (argv[2], document) || (argc == 5 && ! writeFile (argv[4], presetFile)))
        return 1;

    const auto hash = vn::presetHash (presetFile.data(), static_cast<int> (presetFile.size()));
    std::printf ("%s: version %s, %zu bytes, preset hash %s\n", argv[2], argv[3], document.size(), hash.toRawUTF8());
    return 0;
}
