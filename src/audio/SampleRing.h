#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstddef>
#include <memory>
#include <span>

// Samples handed from one producer thread (the sound server's callback) to one consumer thread (the
// audio worker) without a lock, so the producer never waits for the consumer's disk. A full ring
// drops what does not fit and says how much it took.
class SampleRing {
public:
    // `capacity` is rounded up to a power of two.
    // The storage is left uninitialised: only what was pushed is ever read, and filling it would touch
    // every page at once on the thread that makes the ring (the GUI thread, as a recording starts).
    explicit SampleRing(size_t capacity)
        : m_size(std::bit_ceil(std::max<size_t>(capacity, 2))),
          m_buffer(std::make_unique_for_overwrite<float[]>(m_size)), m_mask(m_size - 1)
    {
    }

    // Producer only.
    size_t push(std::span<const float> samples)
    {
        const size_t head = m_head.load(std::memory_order_relaxed);
        const size_t tail = m_tail.load(std::memory_order_acquire);
        const size_t count = std::min(samples.size(), m_size - (head - tail));
        const size_t start = head & m_mask;
        const size_t first = std::min(count, m_size - start);
        std::copy_n(samples.data(), first, m_buffer.get() + start);
        std::copy_n(samples.data() + first, count - first, m_buffer.get());
        m_head.store(head + count, std::memory_order_release);
        return count;
    }

    // Consumer only.
    size_t pop(std::span<float> out)
    {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        const size_t head = m_head.load(std::memory_order_acquire);
        const size_t count = std::min(out.size(), head - tail);
        const size_t start = tail & m_mask;
        const size_t first = std::min(count, m_size - start);
        std::copy_n(m_buffer.get() + start, first, out.data());
        std::copy_n(m_buffer.get(), count - first, out.data() + first);
        m_tail.store(tail + count, std::memory_order_release);
        return count;
    }

    size_t capacity() const { return m_size; }

private:
    size_t m_size;
    std::unique_ptr<float[]> m_buffer;
    size_t m_mask;
    std::atomic<size_t> m_head{0}; // written by the producer
    std::atomic<size_t> m_tail{0}; // written by the consumer
};
