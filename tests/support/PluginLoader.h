#pragma once

#include "VstHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vn::test
{
// The built plug-in opened through its VST 2.4 entry point, or null with the reason reported.
inline std::unique_ptr<vn::host::VstHost> loadPlugin()
{
    std::string error;
    auto host = vn::host::VstHost::load (POLYRA_PLUGIN_PATH, error);
    EXPECT_NE (host, nullptr) << error;
    return host;
}
} // namespace vn::test
