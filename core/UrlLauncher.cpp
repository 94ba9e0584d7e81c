/*
 * Turns a web address into a program and its argument, then hands that command to the installed
 * starter function or, without one, runs it as a child process.
 */
#include "core/UrlLauncher.h"

#include <spawn.h>
#include <sys/wait.h>

#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace vn
{
namespace
{
std::mutex starterLock;
UrlLauncher::Starter starterInUse;

bool spawn (const juce::StringArray& command)
{
    std::vector<std::string> texts;
    for (const auto& s : command)
        texts.push_back (s.toStdString());
    // The pointers lead into the strings of texts, so texts has to be complete first: growing it
    // could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (auto& t : texts)
        argv.push_back (t.data());
    argv.push_back (nullptr);
    pid_t child = 0;
    if (posix_spawnp (&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    std::thread ([child] {
        int status = 0;
        while (waitpid (child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}
} // namespace

UrlLauncher::UrlLauncher (juce::String p) : program (std::move (p)) {}

juce::StringArray UrlLauncher::commandFor (const juce::String& address) const
{
    if (! (address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://")))
        return {};
    return { program, address };
}

bool UrlLauncher::open (const juce::String& address) const
{
    const auto command = commandFor (address);
    if (command.isEmpty())
        return false;
    // The starter is copied under the lock and called after its release, so a slow starter blocks
    // no other caller and may itself call setStarter.
    Starter starter;
    {
        const std::lock_guard<std::mutex> hold (starterLock);
        starter = starterInUse;
    }
    return starter != nullptr ? starter (command) : spawn (command);
}

void UrlLauncher::setStarter (Starter starter)
{
    const std::lock_guard<std::mutex> hold (starterLock);
    starterInUse = std::move (starter);
}
} // namespace vn
