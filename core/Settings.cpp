#include "core/Settings.h"

#include "core/Folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>

namespace vn
{
namespace
{
const char* const rootTag = "SETTINGS";
const char* const valueTag = "VALUE";

juce::File getSettingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Vantorel")
        .getChildFile ("Polyra2");
}

// Holds the settings lock: a process-wide mutex for the threads of this process, and an
// exclusive flock on a lock file beside the settings for other processes. (flock belongs to the
// open file, so it also excludes a second opening in this process.)
class SettingsLock
{
public:
    SettingsLock() : guard (mutex())
    {
        // Several processes may make the folder at once; a lost mkdir race must not leave us unlocked.
        const auto folder = getSettingsFolder();
        const auto lockPath = folder.getChildFile ("settings.lock").getFullPathName().toStdString();
        if (makeFolder (folder))
            fd = ::open (lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            while (::flock (fd, LOCK_EX) != 0 && errno == EINTR)
            {
            }
    }

    ~SettingsLock()
    {
        if (fd >= 0)
        {
            ::flock (fd, LOCK_UN);
            ::close (fd);
        }
    }

    SettingsLock (const SettingsLock&) = delete;
    SettingsLock& operator= (const SettingsLock&) = delete;

private:
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    std::lock_guard<std::mutex> guard;
    int fd = -1;
};

std::unique_ptr<juce::XmlElement> readSettings()
{
    const auto file = getSettingsFile();
    if (file.existsAsFile())
        if (auto xml = juce::parseXMLIfTagMatches (file, rootTag))
            return xml;
    return std::make_unique<juce::XmlElement> (rootTag);
}
} // namespace

juce::File getSettingsFile()
{
    return getSettingsFolder().getChildFile ("settings.xml");
}

juce::String getSetting (const juce::String& name)
{
    const SettingsLock lock;
    const auto xml = readSettings();
    if (auto* e = xml->getChildByAttribute ("name", name))
        if (e->hasTagName (valueTag))
            return e->getStringAttribute ("value");
    return {};
}

void setSetting (const juce::String& name, const juce::String& value)
{
    const SettingsLock lock;
    auto xml = readSettings();
    auto* e = xml->getChildByAttribute ("name", name);
    if (e == nullptr || ! e->hasTagName (valueTag))
    {
        e = xml->createNewChildElement (valueTag);
        e->setAttribute ("name", name);
    }
    e->setAttribute ("value", value);

    // Written beside the target and renamed over it, so the file is always whole.
    const auto file = getSettingsFile();
    juce::TemporaryFile temp (file, juce::TemporaryFile::useHiddenFile);
    if (xml->writeTo (temp.getFile()))
        temp.overwriteTargetFileWithTemporary();
}
} // namespace vn
