#include "audio/SampleRing.h"

#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <vector>

namespace {

std::vector<float> ramp(float from, size_t count)
{
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), from);
    return values;
}

} // namespace

// Pushes and pops in steps that cross the end of the storage: what comes out is what went in, in order,
// and a full ring takes only what fits.
TEST(SampleRingTest, HandsOverInOrderAcrossTheWrapAndDropsWhatDoesNotFit)
{
    struct Step {
        size_t push;      // samples offered
        size_t expectPut; // samples taken
        size_t pop;       // samples asked for afterwards
        size_t expectGot;
    };
    struct Case {
        const char *name;
        size_t capacity;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"fills, drains, wraps", 8, {{6, 6, 4, 4}, {6, 6, 8, 8}, {3, 3, 8, 3}}},
        {"full ring drops the rest", 8, {{5, 5, 0, 0}, {5, 3, 8, 8}, {9, 8, 8, 8}}},
        {"capacity rounded up to a power of two", 5, {{8, 8, 3, 3}, {4, 3, 8, 8}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SampleRing ring(c.capacity);
        std::deque<float> held; // what the ring must hold, oldest first
        float next = 0;
        for (const auto &step : c.steps) {
            const std::vector<float> in = ramp(next, step.push);
            next += float(step.push);
            const size_t put = ring.push(in);
            EXPECT_EQ(put, step.expectPut);
            held.insert(held.end(), in.begin(), in.begin() + std::ptrdiff_t(put));
            std::vector<float> out(step.pop);
            const size_t got = ring.pop(out);
            ASSERT_EQ(got, step.expectGot);
            for (size_t i = 0; i < got; ++i) {
                EXPECT_EQ(out[i], held.front()) << "at " << i;
                held.pop_front();
            }
        }
    }
}
