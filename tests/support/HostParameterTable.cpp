/*
 * Parses a tab-separated file into rows on the first call and hands out the same vector from then
 * on.
 */
#include "support/HostParameterTable.h"

#include <fstream>
#include <sstream>

namespace vn::test
{
const std::vector<HostParameterRow>& hostParameterTable()
{
    static const std::vector<HostParameterRow> rows = [] {
        std::vector<HostParameterRow> result;
        // A file that cannot be opened gives an empty table, not an error.
        std::ifstream in (std::string (POLYRA_SOURCE_DIR) + "/tests/data/host-parameters.tsv");
        std::string line;
        while (std::getline (in, line))
        {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields (line);
            HostParameterRow row;
            std::string index, steps, kind;
            std::getline (fields, index, '\t');
            std::getline (fields, row.name, '\t');
            std::getline (fields, steps, '\t');
            std::getline (fields, kind, '\t');
            // std::stoi throws on an empty or non-numeric field, so a malformed row stops the load
            // instead of yielding defaults.
            row.index = std::stoi (index);
            row.steps = std::stoi (steps);
            row.kind = std::stoi (kind);
            result.push_back (row);
        }
        return result;
    }();
    return rows;
}
} // namespace vn::test
