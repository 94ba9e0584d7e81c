#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <utility>

/*  A fixed ring of N + 1 slots that holds at most N elements. A push onto a full ring is dropped
    (the caller is not told). Any number of threads may push: producers are serialised by a short
    spin lock held only while the element is copied in; the new tail is published after the
    element is complete. One consumer pops, without taking the lock. All slots are built at
    construction, so pushing and popping never allocate (T's copy must not allocate either).
*/
template <typename T, unsigned N>
class CircularFifo
{
public:
    static constexpr unsigned capacity = N;

    CircularFifo() = default;
    virtual ~CircularFifo() = default;
    CircularFifo (const CircularFifo&) = delete;
    CircularFifo& operator= (const CircularFifo&) = delete;

    // Copies the element in; false (and nothing stored) when the ring is full.
    bool push (const T& element) noexcept
    {
        const juce::SpinLock::ScopedLockType lock (producerLock);
        const unsigned t = tail.load (std::memory_order_relaxed);
        const unsigned next = increment (t);
        if (next == head.load (std::memory_order_acquire))
            return false;
        slots[t] = element;
        tail.store (next, std::memory_order_release);
        return true;
    }

    // Moves the oldest element out and frees its slot; false when the ring is empty. Moving
    // (rather than copying) means a shared text is released on the consumer's thread, never by a
    // later push from the audio thread. Consumer thread only.
    bool pop (T& element) noexcept
    {
        const unsigned h = head.load (std::memory_order_relaxed);
        if (h == tail.load (std::memory_order_acquire))
            return false;
        element = std::move (slots[h]);
        head.store (increment (h), std::memory_order_release);
        return true;
    }

    bool isEmpty() const noexcept { return head.load (std::memory_order_acquire) == tail.load (std::memory_order_acquire); }

    // The number of waiting elements (a snapshot when other threads push).
    unsigned size() const noexcept
    {
        const unsigned t = tail.load (std::memory_order_acquire);
        const unsigned h = head.load (std::memory_order_acquire);
        return t >= h ? t - h : t + N + 1 - h;
    }

private:
    static unsigned increment (unsigned i) noexcept { return i == N ? 0u : i + 1u; }

    std::atomic<unsigned> tail { 0 };  // next slot to write
    T slots[N + 1];
    std::atomic<unsigned> head { 0 };  // next slot to read
    juce::SpinLock producerLock;
};
