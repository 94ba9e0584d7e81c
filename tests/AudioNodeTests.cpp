/*
 * Replaces the program's global operator new to count allocations, then checks that the port store
 * is a single block, that a fresh store holds its constructed values, and that child nodes share
 * the root's ports, math and dispatcher. The counters see allocations from anywhere in the
 * program, so a measurement has to reset them just before and copy them just after.
 */
#include "core/AllPorts.h"
#include "core/AudioNode.h"
#include "core/EventIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

// Counts the allocations of this program, to show that the port store is one allocation.
namespace
{
std::size_t allocationCount = 0;
std::size_t largestAllocation = 0;
}

void* operator new (std::size_t size)
{
    ++allocationCount;
    if (size > largestAllocation)
        largestAllocation = size;
    // malloc may return null for zero bytes, but operator new must not, so a request for none
    // takes one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete (void* p) noexcept { std::free (p); }
// The sized form must be replaced too: the compiler may call it for a delete whose size it knows,
// and the memory came from malloc.
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

namespace
{
TEST (AllPorts, IsOneAllocationOfAbout44Megabytes)
{
    allocationCount = 0;
    largestAllocation = 0;
    auto* store = new vn::AllPorts();
    // Copied before any other call, because the checks and the delete below could change the
    // counters.
    const auto count = allocationCount;
    const auto size = largestAllocation;
    delete store;
    EXPECT_EQ (count, 1u);
    EXPECT_EQ (size, sizeof (vn::AllPorts));
    std::printf ("sizeof (vn::AllPorts) = %zu bytes (%.2f MB)\n", sizeof (vn::AllPorts), sizeof (vn::AllPorts) / 1048576.0);
    // 19 slots x 4 bytes x 573,308 samples = 43,571,408 bytes. The upper limit leaves 2 MiB for
    // everything else in the store.
    const std::size_t waveTables = 19 * sizeof (float) * (32768 + 16380 + 524160);
    EXPECT_GT (sizeof (vn::AllPorts), waveTables);
    EXPECT_LT (sizeof (vn::AllPorts), waveTables + 2 * 1024 * 1024);
}

TEST (AllPorts, AFreshStoreHoldsTheConstructedStateOfEveryPort)
{
    auto store = std::make_unique<vn::AllPorts>();
    EXPECT_EQ (store->oscSpeedType.getStepIndex(), 6);
    EXPECT_EQ (store->oscSpeedType.read(), 1.0f);
    EXPECT_EQ (store->segmentQuality.getStepIndex(), 0);
    EXPECT_EQ (store->segmentSpeedType.getStepIndex(), 0);
    EXPECT_EQ (store->cellWave[5].steps, 12);
    // The last point of the last slot, so construction must have reached the end of both arrays.
    // The 8,192 steps match the xStep range 0 .. 8191.
    EXPECT_EQ (store->waveSlots[18].points[39].x.steps, 8192);
    EXPECT_EQ (store->waveSlots[0].points[0].type.steps, 4);
    EXPECT_EQ (store->filters[1].type.steps, 11);
    EXPECT_EQ (store->globalLfoSpeedType[0].steps, 2);
    EXPECT_EQ (store->lfoLoopLength[1].steps, 18);
    for (const auto& f : store->filters)
        EXPECT_EQ (f.resonanceAmount[vn::filterSourceKey].read(), 0.0f);
    for (const auto& m : store->macros)
        for (const auto& factor : m.factor)
        {
            EXPECT_EQ (factor.value, -1.0f);
            EXPECT_EQ (factor.parameterIndex, -1);
        }
    // The second channel points into the object's own data, 512 floats on, so copying the bare
    // pointers to another object would leave them aimed at the first.
    EXPECT_EQ (store->voiceOutput[63].channel[1], store->voiceOutput[63].data + 512);
    EXPECT_FALSE (store->voiceOutput[0].perSample);
    for (float v : store->waveSlots[7].phaseTables.data)
        ASSERT_EQ (v, 0.0f);
}

struct Recorder : vn::EventResponder
{
    int calls = 0;
    void handleEvent (const vn::Event&) override { ++calls; }
};

TEST (AudioNode, TheRootOwnsTheSharedObjectsAndChildrenBorrowThem)
{
    vn::AudioNode root (nullptr);
    ASSERT_NE (root.ports, nullptr);
    ASSERT_NE (root.math, nullptr);
    ASSERT_NE (root.dispatcher, nullptr);
    // Immediate mode is why the recorder's count can be checked right after the post, with no
    // message loop in between.
    EXPECT_EQ (root.dispatcher->getMode(), vn::EventDispatcher::immediate);
    EXPECT_EQ (root.getPosterDispatcher(), root.dispatcher);
    EXPECT_EQ (root.getResponderDispatcher(), root.dispatcher);

    // Declared after the root and therefore destroyed before it, so the borrowed objects outlive
    // their borrowers.
    vn::AudioNode child (&root);
    vn::AudioNode grandChild (&child);
    EXPECT_EQ (grandChild.parent, &child);
    EXPECT_EQ (grandChild.ports, root.ports);
    EXPECT_EQ (grandChild.math, root.math);
    EXPECT_EQ (grandChild.dispatcher, root.dispatcher);

    // Posts of one node reach the others at once.
    Recorder r;
    r.setDispatcher (root.dispatcher);
    r.registerForEvent (vn::actionEventType, vn::eventids::audioStarted);
    grandChild.postActionEvent (vn::eventids::audioStarted);
    EXPECT_EQ (r.calls, 1);
}

} // namespace
