#include "core/UrlLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

extern char** environ;

namespace vn
{
UrlLauncher::UrlLauncher (juce::String p) : program (std::move (p)) {}

bool UrlLauncher::open (const juce::String& address) const
{
    if (! (address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://")))
        return false;
    const auto file = program.toStdString();
    const auto argument = address.toStdString();
    std::vector<char*> argv { const_cast<char*> (file.c_str()), const_cast<char*> (argument.c_str()), nullptr };
    pid_t child = 0;
    if (posix_spawnp (&child, file.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread ([child] {
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}
} // namespace vn
