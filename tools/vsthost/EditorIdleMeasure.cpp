/*
 * Plays held notes through a plug-in in real time on a second thread while the calling thread
 * makes the idle calls, and reads CPU clocks around a row of measuring windows. The two threads
 * share the plug-in, a stop flag and two block counters. Each figure is the difference between
 * readings at a window's start and end, so opening, clicking and settling stay out of it. The
 * audio thread is joined before the editor closes and the plug-in stops, so no block is being
 * rendered during either.
 */
#include "EditorIdleMeasure.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>
#include <time.h>

namespace vn::host
{
namespace
{
using Clock = std::chrono::steady_clock;

// Gives 0 when the clock cannot be read, because ts starts zeroed.
double cpuSeconds (clockid_t clock)
{
    timespec ts {};
    clock_gettime (clock, &ts);
    return static_cast<double> (ts.tv_sec) + static_cast<double> (ts.tv_nsec) * 1e-9;
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// Message i gets key 36 + 2 * i: 8 notes span keys 36 to 50, and 46 notes reach 126, the last even
// key a MIDI data byte can hold. An equal count for note-ons and note-offs pairs them key by key.
std::vector<MidiMessageAt> notes (int count, unsigned char status, unsigned char velocity)
{
    std::vector<MidiMessageAt> out;
    for (int i = 0; i < count; ++i)
        out.push_back ({ 0, { status, static_cast<unsigned char> (36 + 2 * i), velocity } });
    return out;
}
} // namespace

bool EditorIdleMeasure::run (VstHost& plugin, const Settings& settings, Result& result, std::string& error)
{
    result = {};
    plugin.start (settings.sampleRate, settings.blockSize);
    plugin.setRealtime (true);
    if (! plugin.openEditor (error))
    {
        plugin.setRealtime (false);
        plugin.stop();
        return false;
    }

    // The audio thread: one block whenever the audio clock reaches it, the notes in the first.
    std::atomic<bool> stopping { false };
    std::atomic<int> blocks { 0 }, lateBlocks { 0 };
    const auto noteOns = notes (settings.heldNotes, 0x90, 100);
    const auto noteOffs = notes (settings.heldNotes, 0x80, 0);
    std::thread audio ([&] {
        std::vector<float> left ((size_t) settings.blockSize), right (left.size());
        const std::vector<MidiMessageAt> none;
        const auto period = std::chrono::duration<double> (settings.blockSize / settings.sampleRate);
        const auto start = Clock::now();
        for (long long block = 0; ! stopping.load (std::memory_order_relaxed); ++block)
        {
            // Deadlines count from the common start, so a late block does not push back later
            // ones. With 512 samples at 48000 Hz the period is 10.67 ms: block 3 is due at 32 ms
            // and counts as late after 42.67 ms. Behind schedule, sleep_until returns at once and
            // the thread catches up.
            const auto due = start + std::chrono::duration_cast<Clock::duration> (period * (double) block);
            std::this_thread::sleep_until (due);
            plugin.process (block == 0 ? noteOns : none, left.data(), right.data(), settings.blockSize);
            blocks.fetch_add (1, std::memory_order_relaxed);
            if (Clock::now() > due + std::chrono::duration_cast<Clock::duration> (period))
                lateBlocks.fetch_add (1, std::memory_order_relaxed);
        }
        plugin.process (noteOffs, left.data(), right.data(), settings.blockSize);
    });
    clockid_t audioClock {};
    // The clock belongs to the running thread, so it is read only before the join.
    pthread_getcpuclockid (audio.native_handle(), &audioClock);

    // The idle thread (this one): an idle call every interval, as a Linux host's GUI loop makes.
    const auto interval = std::chrono::milliseconds (settings.idleIntervalMs);
    auto next = Clock::now();
    auto idleFor = [&] (double seconds, bool measuring) {
        const auto begin = Clock::now();
        while (secondsSince (begin) < seconds)
        {
            if (measuring)
            {
                const double before = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                plugin.idleEditor();
                result.idleCallCpuSeconds += cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - before;
                ++result.idleCalls;
            }
            else
                plugin.idleEditor();
            // next lives outside the lambda, so the rhythm carries on from one stretch to the
            // next, and a slow idle call is followed by quicker ones until the schedule is met
            // again.
            next += interval;
            std::this_thread::sleep_until (next);
        }
    };
    for (const auto& [x, y] : settings.clicks)
    {
        idleFor (0.5, false);
        plugin.clickEditor (x, y);
    }
    idleFor (settings.settleSeconds, false);

    // Equal windows one after the other: their median keeps a burst of other work on the
    // machine out of the figure.
    const int windows = std::max (1, settings.windows);
    for (int w = 0; w < windows; ++w)
    {
        const int blocksBefore = blocks.load(), lateBefore = lateBlocks.load();
        const double audioBefore = cpuSeconds (audioClock), idleBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
        const double processBefore = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
        const auto windowStart = Clock::now();
        // 10 s in 5 windows asks for 2 s each, but the time is checked only before an idle call,
        // so a window can run over. The shares therefore divide by the measured wall time.
        idleFor (settings.measureSeconds / windows, true);
        const double wall = secondsSince (windowStart), idle = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - idleBefore;
        result.wallSeconds += wall;
        result.audioCpuSeconds += cpuSeconds (audioClock) - audioBefore;
        result.idleCpuSeconds += idle;
        result.processCpuSeconds += cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        result.blocks += blocks.load() - blocksBefore;
        result.lateBlocks += lateBlocks.load() - lateBefore;
        result.windowIdleShares.push_back (100.0 * idle / wall);
    }
    stopping = true;
    audio.join();
    plugin.closeEditor();
    plugin.setRealtime (false);
    plugin.stop();
    return true;
}
} // namespace vn::host
