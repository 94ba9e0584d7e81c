#pragma once

#include <string>
#include <vector>

namespace vn::test
{
// One row of tests/data/host-parameters.tsv, the host parameter list as it must stay.
struct HostParameterRow
{
    int index = -1;
    std::string name;
    int steps = 0;
    int kind = 0;
};

// Every row in file order (read once).
const std::vector<HostParameterRow>& hostParameterTable();
} // namespace vn::test
