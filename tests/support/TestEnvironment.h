#pragma once

#include <string>

namespace vn::test
{
// Points HOME at a fresh temporary folder (once per process) and returns it.
const std::string& useTemporaryHome();

// A new empty folder under the temporary home, for one test's files.
std::string makeTemporaryFolder (const std::string& prefix);
} // namespace vn::test
