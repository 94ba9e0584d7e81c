/*
 * Gives the process one temporary home, made on the first call and deleted with its contents at
 * normal exit. Test folders are created inside it, so they go with it.
 */
#include "support/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace vn::test
{
const std::string& useTemporaryHome()
{
    static const std::string home = [] {
        const char* tmp = std::getenv ("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp replaces the X characters in place, so the
        // string must be writable.
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/polyra-test-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary home");
        // HOME alone decides where the settings and the preset store live (under ~/.config).
        setenv ("HOME", pattern.c_str(), 1);
        // atexit takes a plain function, which cannot capture the path. This string is constructed
        // before the handler is registered, so it outlives the handler's run.
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit ([] { std::error_code ignored; std::filesystem::remove_all (removeAtExit, ignored); });
        return pattern;
    }();
    return home;
}

std::string makeTemporaryFolder (const std::string& prefix)
{
    std::string pattern = useTemporaryHome() + "/" + prefix + "-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder");
    return pattern;
}
} // namespace vn::test
