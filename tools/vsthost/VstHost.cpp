/*
 * Loads a VST 2.4 effect from a shared library and carries calls both ways: the host's methods go
 * out through the effect's function pointers, and the effect's requests come back through one
 * static callback that finds the host object they belong to. A block sends its events first, then
 * renders, then advances the sample position from which time requests are answered. The lists of
 * recorded edits are guarded by a lock because they are filled by the effect's calls and emptied
 * by the host's.
 */
#include "VstHost.h"

#include <cstring>
#include <dlfcn.h>

#include <X11/Xlib.h>

namespace vn::host
{
namespace
{
using EntryPoint = Vst2::AEffect* (*) (Vst2::audioMasterCallback);

// As Linux hosts do: Xlib is made thread-safe before any library uses it (the effect's editor
// works on it from more than one thread), and an X error is passed over instead of ending the
// process (a plug-in's window system installs no handler of its own, and without a window
// manager it asks for properties whose atoms do not exist).
int ignoreXError (Display*, XErrorEvent*) { return 0; }

void prepareXlib()
{
    // A function-local static runs its initialiser once even when several threads load plug-ins
    // together, so later loads skip the Xlib calls.
    static const bool prepared = [] {
        XInitThreads();
        XSetErrorHandler (ignoreXError);
        return true;
    }();
    (void) prepared;
}

// The effect does not know its host while VSTPluginMain runs; calls made then land here.
thread_local VstHost* hostBeingLoaded = nullptr;

std::string readString (VstHost& host, int opcode, int index = 0)
{
    char text[256] = {};
    host.dispatch (opcode, index, 0, text, 0.0f);
    // Ends the text even if the effect filled the whole buffer; an effect that writes nothing
    // yields an empty string.
    text[sizeof (text) - 1] = 0;
    return text;
}
} // namespace

// Every early return destroys the half-built host, whose destructor unloads the library if it was
// opened and skips the effect while aeffect is null.
std::unique_ptr<VstHost> VstHost::load (const std::string& path, std::string& error)
{
    std::unique_ptr<VstHost> host (new VstHost());
    host->midiEvents.reserve (reservedEvents);
    // The event list is a header followed by one pointer per event, so its capacity is counted in
    // bytes. Reserving both buffers here lets process refill them without allocating, up to
    // reservedEvents.
    host->eventList.reserve (offsetof (Vst2::VstEvents, events) + reservedEvents * sizeof (Vst2::VstEvent*));
    prepareXlib();
    // RTLD_NOW makes a missing symbol fail here with a message instead of at some later call, and
    // RTLD_LOCAL keeps the plug-in's symbols from resolving those of libraries loaded afterwards.
    host->library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (host->library == nullptr)
    {
        // dlerror clears its message when read, so it is called once and the pointer kept.
        const char* reason = dlerror();
        error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
        return nullptr;
    }

    auto entry = reinterpret_cast<EntryPoint> (dlsym (host->library, "VSTPluginMain"));
    if (entry == nullptr)
    {
        error = path + " has no VSTPluginMain";
        return nullptr;
    }

    hostBeingLoaded = host.get();
    host->aeffect = entry (&VstHost::hostCallback);
    hostBeingLoaded = nullptr;

    if (host->aeffect == nullptr || host->aeffect->magic != Vst2::kEffectMagic)
    {
        error = path + ": VSTPluginMain returned no effect";
        // Cleared so that the destructor does not send close calls through a structure that failed
        // the magic check.
        host->aeffect = nullptr;
        return nullptr;
    }

    // From here the callback finds this host through the effect itself. It has to be set before
    // effOpen, during which the effect may already call back.
    host->aeffect->resvd1 = reinterpret_cast<Vst2::VstIntPtr> (host.get());
    host->dispatch (Vst2::effOpen);
    return host;
}

// The order matters: the editor closes and processing stops while the effect still exists, and
// effClose runs while the library holding its code is still mapped.
VstHost::~VstHost()
{
    if (aeffect != nullptr)
    {
        closeEditor();
        stop();
        dispatch (Vst2::effClose);
    }
    if (library != nullptr)
        dlclose (library);
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

std::intptr_t VstHost::dispatch (int opcode, int index, std::intptr_t value, void* ptr, float opt)
{
    return aeffect->dispatcher (aeffect, opcode, index, value, ptr, opt);
}

std::string VstHost::effectName() { return readString (*this, Vst2::effGetEffectName); }
std::string VstHost::vendorString() { return readString (*this, Vst2::effGetVendorString); }
std::string VstHost::parameterName (int index) { return readString (*this, Vst2::effGetParamName, index); }
int VstHost::numParameters() const noexcept { return aeffect->numParams; }
bool VstHost::isSynth() const noexcept { return (aeffect->flags & Vst2::effFlagsIsSynth) != 0; }
bool VstHost::usesChunks() const noexcept { return (aeffect->flags & Vst2::effFlagsProgramChunks) != 0; }

void VstHost::start (double sampleRate, int blockSize)
{
    // Rate and block size are set while the effect is suspended, so a running one is switched off
    // first. The sample position is not reset and carries on over a restart.
    stop();
    rate = sampleRate;
    maxBlock = blockSize;
    dispatch (Vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float> (sampleRate));
    dispatch (Vst2::effSetBlockSize, 0, blockSize);
    dispatch (Vst2::effMainsChanged, 0, 1);
    running = true;
}

void VstHost::stop()
{
    // The flag makes repeated calls harmless: the effect is told to suspend only if it was
    // resumed.
    if (running)
        dispatch (Vst2::effMainsChanged, 0, 0);
    running = false;
}

void VstHost::process (const std::vector<MidiMessageAt>& events, float* left, float* right, int numSamples)
{
    if (! events.empty())
    {
        // Sized before any address is taken, since the list below points into this vector. The
        // events must also stay in place until processReplacing returns, as the effect may read
        // them only then.
        midiEvents.assign (events.size(), Vst2::VstMidiEvent {});
        eventList.assign (offsetof (Vst2::VstEvents, events) + events.size() * sizeof (Vst2::VstEvent*), 0);
        auto* list = reinterpret_cast<Vst2::VstEvents*> (eventList.data());
        list->numEvents = static_cast<int> (events.size());
        for (std::size_t i = 0; i < events.size(); ++i)
        {
            auto& e = midiEvents[i];
            e.type = Vst2::kVstMidiType;
            e.byteSize = sizeof (Vst2::VstMidiEvent);
            e.deltaFrames = events[i].sampleOffset;
            std::memcpy (e.midiData, events[i].bytes, 3);
            list->events[i] = reinterpret_cast<Vst2::VstEvent*> (&e);
        }
        dispatch (Vst2::effProcessEvents, 0, 0, list);
    }

    float* outputs[2] = { left, right };
    aeffect->processReplacing (aeffect, nullptr, outputs, numSamples);
    // Advanced after rendering, so a time request made during the block reports the block's first
    // sample.
    position += numSamples;
}

void VstHost::setParameter (int index, float value)
{
    aeffect->setParameter (aeffect, index, value);
}

float VstHost::getParameter (int index)
{
    return aeffect->getParameter (aeffect, index);
}

std::vector<std::uint8_t> VstHost::getChunk (bool programOnly)
{
    void* data = nullptr;
    const auto size = dispatch (Vst2::effGetChunk, programOnly ? 1 : 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    // The buffer belongs to the effect, so its bytes are copied out before another call can change
    // or free it.
    return { bytes, bytes + size };
}

void VstHost::setChunk (const std::vector<std::uint8_t>& data, bool programOnly)
{
    // The dispatcher takes a non-const pointer, so the effect is given a copy and the caller's
    // data stays unchanged.
    auto copy = data;
    dispatch (Vst2::effSetChunk, programOnly ? 1 : 0, static_cast<std::intptr_t> (copy.size()), copy.data());
}

std::intptr_t VstHost::hostCallback (Vst2::AEffect* effect, int opcode, int index, std::intptr_t value, void* ptr, float opt)
{
    // resvd1 is still 0 while the entry point runs, so such calls fall back to the host being
    // loaded on this thread. The version needs no host and is answered even without one.
    auto* host = effect != nullptr && effect->resvd1 != 0 ? reinterpret_cast<VstHost*> (effect->resvd1) : hostBeingLoaded;
    if (opcode == Vst2::audioMasterVersion)
        return 2400;
    return host != nullptr ? host->handleHostCall (opcode, index, value, ptr, opt) : 0;
}

std::vector<std::pair<int, float>> VstHost::takeAutomation()
{
    const std::lock_guard<std::mutex> lock (recordingLock);
    std::vector<std::pair<int, float>> taken;
    // Swapping empties the list under the lock without copying it. Edit calls are kept in a
    // separate list, so taking one leaves the other as it was.
    taken.swap (automation);
    return taken;
}

std::vector<VstHost::EditCall> VstHost::takeEditCalls()
{
    const std::lock_guard<std::mutex> lock (recordingLock);
    std::vector<EditCall> taken;
    taken.swap (editCalls);
    return taken;
}

std::intptr_t VstHost::handleHostCall (int opcode, int index, std::intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
        case Vst2::audioMasterAutomate:
            if (recordingAutomation)
            {
                const std::lock_guard<std::mutex> lock (recordingLock);
                automation.emplace_back (index, opt);
                editCalls.push_back ({ "automate", index, opt });
            }
            return 0;
        case Vst2::audioMasterBeginEdit:
        case Vst2::audioMasterEndEdit:
            if (recordingAutomation)
            {
                const std::lock_guard<std::mutex> lock (recordingLock);
                editCalls.push_back ({ opcode == Vst2::audioMasterBeginEdit ? "begin" : "end", index, 0.0f });
            }
            return 1;
        case Vst2::audioMasterSizeWindow: return resizeHostWindow (index, static_cast<int> (value)) ? 1 : 0;
        case Vst2::audioMasterGetTime:
        {
            // Kept in a member because the effect receives a pointer that has to outlive this
            // call; the next request overwrites it.
            timeInfo = {};
            timeInfo.samplePos = position;
            timeInfo.sampleRate = rate;
            timeInfo.tempo = tempo;
            // Quarter notes since the start: at 48000 Hz and 120 bpm, sample 72000 is 1.5 s and
            // gives 3.0.
            timeInfo.ppqPos = position / rate * tempo / 60.0;
            timeInfo.timeSigNumerator = 4;
            timeInfo.timeSigDenominator = 4;
            timeInfo.flags = Vst2::kVstTempoValid | Vst2::kVstPpqPosValid | Vst2::kVstTimeSigValid
                           | (playing ? Vst2::kVstTransportPlaying : 0);
            return reinterpret_cast<std::intptr_t> (&timeInfo);
        }
        case Vst2::audioMasterGetSampleRate: return static_cast<std::intptr_t> (rate);
        case Vst2::audioMasterGetBlockSize: return maxBlock;
        case Vst2::audioMasterGetCurrentProcessLevel: return realtime ? 2 : 4; // real time or offline
        case Vst2::audioMasterGetVendorString: std::strcpy (static_cast<char*> (ptr), "Vantorel"); return 1;
        case Vst2::audioMasterGetProductString: std::strcpy (static_cast<char*> (ptr), "polyra-render"); return 1;
        case Vst2::audioMasterGetVendorVersion: return 0x10000;
        default: return 0;
    }
}
} // namespace vn::host
