#pragma once

#include "VstHost.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vn::host
{
/*  What an open editor costs while nobody touches it, as a Linux host runs it: the editor on an
    X window, the audio rendered in real time on a thread of its own with notes held, and the
    host's idle calls (effEditIdle) every 20 ms on the calling thread. The CPU time of each
    thread is taken over the same stretch of real time, after a settling time in which the
    editor opens, paints itself whole and receives every parameter.
*/
class EditorIdleMeasure
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 512;
        int heldNotes = 8;              // keys from 36 up in steps of two semitones, velocity 100
        double settleSeconds = 1.5;     // after opening, not measured
        double measureSeconds = 10.0;   // in equal windows, one after the other
        int windows = 5;
        int idleIntervalMs = 20;
        // Places of the editor's window clicked once each right after it opens (a page button).
        std::vector<std::pair<int, int>> clicks;
    };

    struct Result
    {
        double wallSeconds = 0.0;       // the measured stretch of real time
        double audioCpuSeconds = 0.0;   // the audio thread's CPU time in it
        double idleCpuSeconds = 0.0;    // the idle thread's (the caller's)
        double idleCallCpuSeconds = 0.0; // the part of it inside the idle calls (the plug-in's)
        double processCpuSeconds = 0.0; // every thread of the process
        int idleCalls = 0;
        int blocks = 0;
        int lateBlocks = 0;             // blocks whose rendering ended after their deadline
        std::vector<double> windowIdleShares; // the idle thread's share in each window, in %

        double medianWindowIdleShare() const
        {
            if (windowIdleShares.empty())
                return 0.0;
            auto sorted = windowIdleShares;
            std::sort (sorted.begin(), sorted.end());
            return sorted[(sorted.size() - 1) / 2];
        }

        double audioShare() const noexcept { return share (audioCpuSeconds); }
        double idleShare() const noexcept { return share (idleCpuSeconds); }
        double idleCallShare() const noexcept { return share (idleCallCpuSeconds); }
        // Every other thread of the process (the toolkit's timer and event threads and so on).
        double otherShare() const noexcept { return share (processCpuSeconds - audioCpuSeconds - idleCpuSeconds); }

    private:
        double share (double cpu) const noexcept { return wallSeconds > 0.0 ? 100.0 * cpu / wallSeconds : 0.0; }
    };

    // Starts the plug-in, opens its editor, measures, releases the notes, closes the editor and
    // stops the plug-in. False with the reason when the editor cannot be opened.
    static bool run (VstHost& plugin, const Settings& settings, Result& result, std::string& error);
};
} // namespace vn::host
