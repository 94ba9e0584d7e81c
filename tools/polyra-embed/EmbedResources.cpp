// Writes a C++ source holding the given files as byte arrays and a lookup by name.
// Usage: polyra-embed OUTPUT.cpp name=path [name=path ...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The generated source grows in one string and the output file is opened only after every input
// has been read, so a bad argument or an unreadable file leaves an existing output as it was. The
// exit code is 2 for wrong usage and 1 for a file that fails.
int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: polyra-embed OUTPUT.cpp name=path...\n");
        return 2;
    }

    std::string out = "#include \"core/Resources.h\"\n#include <cstring>\n\nnamespace\n{\n";
    std::vector<std::pair<std::string, std::size_t>> entries;

    for (int i = 2; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // The split is at the first '=', so a path may contain that character but a name may not.
        const auto eq = arg.find ('=');
        if (eq == std::string::npos)
        {
            std::fprintf (stderr, "polyra-embed: bad argument %s\n", arg.c_str());
            return 2;
        }
        const std::string name = arg.substr (0, eq), path = arg.substr (eq + 1);
        std::ifstream in (path, std::ios::binary);
        if (! in)
        {
            std::fprintf (stderr, "polyra-embed: cannot read %s\n", path.c_str());
            return 1;
        }
        const std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        // The number in dataN is the entry's place in the list, which is how the table written
        // below pairs each name with its array.
        const auto index = entries.size();
        out += "const unsigned char data" + std::to_string (index) + "[] = {";
        for (std::size_t b = 0; b < bytes.size(); ++b)
        {
            if (b % 32 == 0)
                out += "\n";
            out += std::to_string (bytes[b]) + ",";
        }
        // The extra 0 keeps the array valid for an empty file, since C++ has no arrays of length
        // zero. The recorded size leaves it out: a file of 3 bytes gives 4 elements and a size of
        // 3.
        out += "0};\n";
        entries.emplace_back (name, bytes.size());
    }

    out += "\nstruct Entry { const char* name; const unsigned char* data; std::size_t size; };\n"
           "const Entry entries[] = {\n";
    for (std::size_t i = 0; i < entries.size(); ++i)
        out += "    { \"" + entries[i].first + "\", data" + std::to_string (i) + ", " + std::to_string (entries[i].second) + "u },\n";
    // The null name ends the search loop in find. An unknown name gives an empty Blob, and of two
    // entries with the same name the first one wins.
    out += "    { nullptr, nullptr, 0u }\n};\n} // namespace\n\n"
           "namespace vn::resources\n{\nBlob find (const char* name) noexcept\n{\n"
           "    for (const auto* e = entries; e->name != nullptr; ++e)\n"
           "        if (std::strcmp (e->name, name) == 0)\n"
           "            return { e->data, e->size };\n"
           "    return {};\n}\n} // namespace vn::resources\n";

    std::ofstream file (argv[1], std::ios::binary | std::ios::trunc);
    file << out;
    return file ? 0 : 1;
}
