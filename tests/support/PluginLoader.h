#pragma once

#include "VstHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vn::test
{
// The built plug-in opened through its VST 2.4 entry point, or null with the reason reported.
inline std::unique_ptr<vn::host::VstHost> loadPlugin (const char* path = POLYRA_PLUGIN_PATH)
{
    std::string error;
    auto host = vn::host::VstHost::load (path, error);
    EXPECT_NE (host, nullptr) << error;
    return host;
}

// The test build whose editor window carries a probe control on "Master Volume" at
// (100, 100, 50, 50): its red square's green is the value (0..255).
inline std::unique_ptr<vn::host::VstHost> loadProbePlugin() { return loadPlugin (POLYRA_PROBE_PLUGIN_PATH); }
} // namespace vn::test
