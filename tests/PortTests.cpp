/*
 * Checks the values a port gives back: numbered steps, the conversion of host values into steps,
 * the arithmetic between ports, and reads during writes from another thread. The arithmetic turns
 * on perSample: while it is false, data[0] stands for the whole block. operations() lists each
 * call with its expected formula, flag and tail; the main test fills a target and an operand for
 * every pair of kinds, applies the call and compares with an untouched twin of the target. Further
 * tests cover zero lengths, rounding, limit order and stereo.
 */
#include "core/Port.h"
#include "core/PortUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>

namespace
{
using vn::Port;
using Block = Port<1, 512, 0>;

//==============================================================================
template <int K>
void expectEveryStepRoundTrips()
{
    // Step i of K reads as i / K, but the last step reads as exactly 1: for K = 4 the values are
    // 0, 0.25, 0.5 and 1. getStepIndex has to undo this uneven last gap.
    Port<1, 1, K> port;
    for (int i = 0; i < K; ++i)
    {
        port.setStepIndex (i);
        const float expected = i == K - 1 ? 1.0f : static_cast<float> (i) / static_cast<float> (K);
        ASSERT_EQ (port.read(), expected) << "K " << K << " step " << i;
        ASSERT_EQ (port.getStepIndex(), i) << "K " << K << " step " << i;
    }
}

TEST (SteppedValues, EveryStepOfEveryStepCountInUseRoundTrips)
{
    expectEveryStepRoundTrips<2>();
    expectEveryStepRoundTrips<3>();
    expectEveryStepRoundTrips<4>();
    expectEveryStepRoundTrips<5>();
    expectEveryStepRoundTrips<6>();
    expectEveryStepRoundTrips<7>();
    expectEveryStepRoundTrips<11>();
    expectEveryStepRoundTrips<12>();
    expectEveryStepRoundTrips<13>();
    expectEveryStepRoundTrips<16>();
    expectEveryStepRoundTrips<18>();
    expectEveryStepRoundTrips<8192>();
}

TEST (SteppedValues, HostValuesBecomeStepsByTheSharedRule)
{
    struct Case
    {
        float value;
        int steps;
        int step;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The rule is int ((value + 0.00001) * K), held to 0 .. K - 1. 0.7499 gives 2.99964 and so 2;
    // 0.2499999 gives 1.00004 and so 1. With K = 8,192 the addition moves the product by only
    // about 0.08 of a step.
    const Case cases[] = {
        { 0.75f, 4, 3 },     // int(0.75001 * 4) = 3
        { 0.7499f, 4, 2 },
        { 0.0f, 4, 0 },
        { 1.0f, 4, 3 },      // never above K - 1
        { 3.0f / 7.0f, 7, 3 }, // the 0.00001 lifts 3/7 * 7 over the integer
        { 0.2499999f, 4, 1 },
        { 8190.0f / 8192.0f, 8192, 8190 },
        { 1.0f, 8192, 8191 },
        { -0.5f, 4, 0 },     // outside values: never a negative or undefined step
        { 7.0f, 4, 3 },
        { inf, 4, 3 },
        { -inf, 4, 0 },
        { std::numeric_limits<float>::quiet_NaN(), 4, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (vn::stepIndexFromValue (c.value, c.steps), c.step) << c.value << " of " << c.steps;

    Port<1, 1, 4> four;
    // 0.75 is step 3 of 4, the last, so the port reads 1 and not 0.75; step 2 reads 0.5. A host
    // value does not have to come back unchanged.
    four.setStepIndex (vn::stepIndexFromValue (0.75f, 4));
    EXPECT_EQ (four.read(), 1.0f);
    four.setStepIndex (vn::stepIndexFromValue (0.7499f, 4));
    EXPECT_EQ (four.read(), 0.5f);

    Port<1, 1, 8192> x;
    x.setStepIndex (8190);
    EXPECT_EQ (x.read(), 8190.0f / 8192.0f);
}

TEST (SteppedValues, NonFiniteOutsideValuesBecomeZero)
{
    EXPECT_EQ (vn::finiteOrZero (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // Infinity becomes 0 here, while stepIndexFromValue takes it to the last step.
    EXPECT_EQ (vn::finiteOrZero (std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (vn::finiteOrZero (-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ (vn::finiteOrZero (0.25f), 0.25f);
}

TEST (Ports, FreshPortsHoldTheirConstructedState)
{
    Port<1, 1, 12> control;
    EXPECT_EQ (control.steps, 12);
    EXPECT_EQ (control.read(), 0.0f);
    // value starts at -1 while data starts at 0; the thread test below accepts both as the state
    // before the first write.
    EXPECT_EQ (control.value, -1.0f);
    EXPECT_EQ (control.offset, 0.0f);
    EXPECT_FALSE (control.perSample);
    EXPECT_EQ (control.parameterIndex, -1);
    EXPECT_EQ (control.kind, vn::standardParameter);
    EXPECT_TRUE (control.name.isEmpty());
    EXPECT_EQ (control.waveSlot, 0);
    // The channel pointers lead into the port's own data, and a mono port has no second one. In
    // stereo the second channel follows 512 floats on in the same array.
    EXPECT_EQ (control.channel[0], control.data);
    EXPECT_EQ (control.channel[1], nullptr);

    auto stereo = std::make_unique<Port<2, 512, 0>>();
    EXPECT_EQ (stereo->steps, 0);
    EXPECT_EQ (stereo->channel[1], stereo->data + 512);
    for (float v : stereo->data)
        ASSERT_EQ (v, 0.0f);

    vn::PortUnitTones tones;
    // Block 0 is the main signal, and the unison signals are counted from 1, so block 16 is
    // element 15.
    EXPECT_EQ (&tones.block (0), &tones.signal);
    EXPECT_EQ (&tones.block (16), &tones.unisonSignals[15]);
    vn::PortUnitTone tone;
    EXPECT_EQ (&tone.block (1), &tone.voiceSignal);
}

//==============================================================================
// Block arithmetic over operands that are constant 0, constant 1, another constant, or a block.

enum Kind
{
    // 0 and 1 are kinds of their own because the expected results differ there: multiplying a
    // block by constant 0 gives a constant, and multiplying constant 1 by a block copies the whole
    // block.
    zero,
    one,
    constant,
    block
};
const char* kindName (Kind k) { return k == zero ? "0" : k == one ? "1" : k == constant ? "c" : "block"; }

// Well below 512, which leaves a tail of 412 values in which writes beyond n show.
constexpr int n = 100;
// These operands, and the factors 1.5 and 0.5, are short binary fractions, so the sums and
// products come out exact. The comparison can then use == whatever order an operation calculates
// in; the scaled form has its own test with inexact values.
constexpr float tValue = 2.5f;
constexpr float oValue = 1.75f;
float tBlockValue (int i) { return 0.25f * static_cast<float> (i % 9) - 0.5f; }
float oBlockValue (int i) { return 0.5f * static_cast<float> (i % 5) + 0.25f; }
// Each tail value belongs to one port and one index, so a misplaced one can be traced to its
// source.
float tTail (int i) { return 1000.0f + static_cast<float> (i); }
float oTail (int i) { return -2000.0f - static_cast<float> (i); }

// Stale values behind a constant's first value must never be read or written either.
void fill (Block& port, Kind kind, bool isTarget)
{
    // The whole array gets the tail pattern first. Then a block overwrites the first n values and
    // a constant only data[0], which leaves 1 .. 511 stale.
    for (int i = 0; i < 512; ++i)
        port.data[i] = isTarget ? tTail (i) : oTail (i);
    if (kind == block)
    {
        port.perSample = true;
        for (int i = 0; i < n; ++i)
            port.data[i] = isTarget ? tBlockValue (i) : oBlockValue (i);
        return;
    }
    port.perSample = false;
    port.data[0] = kind == zero ? 0.0f : kind == one ? 1.0f : (isTarget ? tValue : oValue);
}

// Some operations given n still copy all 512 values of O. The expected tail pins down which ones,
// because code that builds a block in segments would find its values beyond n replaced.
enum Tail
{
    keepsTail,  // values from n on are T's own
    copiesTail  // the whole block of O was copied
};

struct Expectation
{
    bool perSample;
    Tail tail;
};

// apply changes T in place. formula takes the sample of T from before the call, and expect
// predicts flag and tail from the operand kinds alone, not from their values.
struct Operation
{
    const char* name;
    std::function<void (Block&, const Block&)> apply;
    std::function<float (float t, float o)> formula;  // the value of sample i
    std::function<Expectation (Kind t, Kind o)> expect;
};

Expectation same (Kind t) { return { t == block, keepsTail }; }

std::vector<Operation> operations()
{
    const float x = 1.5f, a = 0.5f, b = 1.5f;
    std::vector<Operation> ops;
    ops.push_back ({ "copyFrom", [] (Block& t, const Block& o) { t.copyFrom (o); },
                     [] (float, float o) { return o; },
                     [] (Kind, Kind o) { return Expectation { o == block, o == block ? copiesTail : keepsTail }; } });
    ops.push_back ({ "copyFrom(n)", [] (Block& t, const Block& o) { t.copyFrom (o, n); },
                     [] (float, float o) { return o; },
                     [] (Kind, Kind o) { return Expectation { o == block, keepsTail }; } });
    ops.push_back ({ "addConstant(0)", [] (Block& t, const Block&) { t.addConstant (0.0f, n); },
                     [] (float t, float) { return t; }, [] (Kind t, Kind) { return same (t); } });
    ops.push_back ({ "addConstant(x)", [=] (Block& t, const Block&) { t.addConstant (x, n); },
                     [=] (float t, float) { return t + x; }, [] (Kind t, Kind) { return same (t); } });
    // A factor of 0 turns even a block into constant 0: the flag is cleared and data[0] is set,
    // while the other values stay stale.
    ops.push_back ({ "scale(0)", [] (Block& t, const Block&) { t.scale (0.0f, n); },
                     [] (float, float) { return 0.0f; }, [] (Kind, Kind) { return Expectation { false, keepsTail }; } });
    ops.push_back ({ "scale(1)", [] (Block& t, const Block&) { t.scale (1.0f, n); },
                     [] (float t, float) { return t; }, [] (Kind t, Kind) { return same (t); } });
    ops.push_back ({ "scale(x)", [=] (Block& t, const Block&) { t.scale (x, n); },
                     [=] (float t, float) { return t * x; }, [] (Kind t, Kind) { return same (t); } });
    ops.push_back ({ "addScaled(0)", [] (Block& t, const Block& o) { t.addScaled (o, 0.0f, n); },
                     [] (float t, float) { return t; }, [] (Kind t, Kind) { return same (t); } });
    ops.push_back ({ "addScaled(x)", [=] (Block& t, const Block& o) { t.addScaled (o, x, n); },
                     [=] (float t, float o) { return t + x * o; },
                     [] (Kind t, Kind o) { return Expectation { t == block || o == block, keepsTail }; } });
    ops.push_back ({ "copyScaled(0)", [] (Block& t, const Block& o) { t.copyScaled (o, 0.0f, n); },
                     [] (float, float) { return 0.0f; }, [] (Kind, Kind) { return Expectation { false, keepsTail }; } });
    // The tail of O arrives unscaled: the copy covers the whole block, the factor only the first n
    // values.
    ops.push_back ({ "copyScaled(x)", [=] (Block& t, const Block& o) { t.copyScaled (o, x, n); },
                     [=] (float, float o) { return o * x; },
                     [] (Kind, Kind o) { return Expectation { o == block, o == block ? copiesTail : keepsTail }; } });
    ops.push_back ({ "setAffine(0, b)", [=] (Block& t, const Block& o) { t.setAffine (o, 0.0f, b, n); },
                     [=] (float, float) { return b; }, [] (Kind, Kind) { return Expectation { false, keepsTail }; } });
    ops.push_back ({ "setAffine(a, b)", [=] (Block& t, const Block& o) { t.setAffine (o, a, b, n); },
                     [=] (float, float o) { return a * o + b; },
                     [] (Kind, Kind o) { return Expectation { o == block, keepsTail }; } });
    ops.push_back ({ "multiplyAffine(0, b)", [=] (Block& t, const Block& o) { t.multiplyAffine (o, 0.0f, b, n); },
                     [=] (float t, float) { return t * b; }, [] (Kind t, Kind) { return same (t); } });
    // A constant 0 target stays constant, as the product stays 0; a block stays a block even with
    // a constant O.
    ops.push_back ({ "multiplyAffine(a, b)", [=] (Block& t, const Block& o) { t.multiplyAffine (o, a, b, n); },
                     [=] (float t, float o) { return (a * o + b) * t; },
                     [] (Kind t, Kind o) { return Expectation { t == block || (t != zero && o == block), keepsTail }; } });
    // a O + b is 0 for O = 1: a block target becomes constant 0.
    ops.push_back ({ "multiplyAffine(a, -a)", [=] (Block& t, const Block& o) { t.multiplyAffine (o, a, -a, n); },
                     [=] (float t, float o) { return (a * o - a) * t; },
                     [] (Kind t, Kind o) { return Expectation { (t == block && o != one) || (t != zero && t != block && o == block), keepsTail }; } });
    // Adding a block to constant 0 is a plain copy and brings O's tail along. Constant 1 or 2.5
    // becomes a block by adding over n values, so T's tail stays.
    ops.push_back ({ "add", [] (Block& t, const Block& o) { t.add (o, n); },
                     [] (float t, float o) { return t + o; },
                     [] (Kind t, Kind o) { return Expectation { t == block || o == block, (t == zero && o == block) ? copiesTail : keepsTail }; } });
    ops.push_back ({ "multiply", [] (Block& t, const Block& o) { t.multiply (o, n); },
                     [] (float t, float o) { return t * o; },
                     [] (Kind t, Kind o) {
                         // Constant 0 on either side gives constant 0, even if the other side is a
                         // block.
                         if (t == block)
                             return Expectation { o != zero, keepsTail };
                         if (t == zero)
                             return Expectation { false, keepsTail };
                         // 1 x O is a plain copy of the whole block, tail included; other
                         // constants scale only n values and leave T's tail.
                         return Expectation { o == block, (t == one && o == block) ? copiesTail : keepsTail };
                     } });
    ops.push_back ({ "clamp(0.3, 1.2)", [] (Block& t, const Block&) { t.clamp (0.3f, 1.2f, n); },
                     [] (float t, float) { return t < 0.3f ? 0.3f : (t > 1.2f ? 1.2f : t); },
                     [] (Kind t, Kind) { return same (t); } });
    return ops;
}

TEST (BlockArithmetic, EveryOperationOverConstantAndBlockOperands)
{
    const Kind kinds[] = { zero, one, constant, block };
    for (const auto& op : operations())
        for (Kind tk : kinds)
            for (Kind ok : kinds)
            {
                SCOPED_TRACE (testing::Message() << op.name << ", T " << kindName (tk) << ", O " << kindName (ok));
                auto t = std::make_unique<Block>();
                auto o = std::make_unique<Block>();
                fill (*t, tk, true);
                fill (*o, ok, false);
                auto before = std::make_unique<Block>();
                fill (*before, tk, true);

                op.apply (*t, *o);
                const Expectation e = op.expect (tk, ok);
                ASSERT_EQ (t->perSample, e.perSample);
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (t->sample (i), op.formula (before->sample (i), o->sample (i))) << "sample " << i;

                // A constant result has only its first value; beyond n a block keeps its own
                // values unless the whole of O was copied.
                for (int i = n; i < 512; ++i)
                {
                    const float expected = e.tail == copiesTail ? oTail (i) : tTail (i);
                    ASSERT_EQ (t->data[i], expected) << "value " << i;
                }
                // A constant result may touch only data[0]. After scale (0) on a block, the values
                // 1 .. 99 are still the old block values, which no longer count once perSample is
                // false.
                if (! t->perSample && e.tail == keepsTail)
                    for (int i = 1; i < n; ++i)
                        ASSERT_EQ (t->data[i], tk == block ? tBlockValue (i) : tTail (i)) << "value " << i;
            }
}

TEST (BlockArithmetic, ZeroLengthSegmentsChangeNothing)
{
    const Kind kinds[] = { zero, one, constant, block };
    // With a factor of 0, scale, copyScaled and setAffine would normally turn T into a constant.
    // At length 0 not even the flag may change, so an empty segment cannot alter a block already
    // built.
    std::vector<std::function<void (Block&, const Block&)>> ops = {
        [] (Block& t, const Block& o) { t.copyFrom (o, 0); },
        [] (Block& t, const Block&) { t.addConstant (1.5f, 0); },
        [] (Block& t, const Block&) { t.scale (0.0f, 0); },
        [] (Block& t, const Block&) { t.scale (2.0f, 0); },
        [] (Block& t, const Block& o) { t.addScaled (o, 1.5f, 0); },
        [] (Block& t, const Block& o) { t.copyScaled (o, 0.0f, 0); },
        [] (Block& t, const Block& o) { t.copyScaled (o, 1.5f, 0); },
        [] (Block& t, const Block& o) { t.setAffine (o, 0.0f, 1.0f, 0); },
        [] (Block& t, const Block& o) { t.setAffine (o, 0.5f, 1.0f, 0); },
        [] (Block& t, const Block& o) { t.multiplyAffine (o, 0.5f, 1.0f, 0); },
        [] (Block& t, const Block& o) { t.add (o, 0); },
        [] (Block& t, const Block& o) { t.multiply (o, 0); },
        [] (Block& t, const Block&) { t.clamp (0.0f, 0.1f, 0); },
    };
    for (size_t k = 0; k < ops.size(); ++k)
        for (Kind tk : kinds)
            for (Kind ok : kinds)
            {
                auto t = std::make_unique<Block>();
                auto o = std::make_unique<Block>();
                auto before = std::make_unique<Block>();
                fill (*t, tk, true);
                fill (*before, tk, true);
                fill (*o, ok, false);
                ops[k] (*t, *o);
                ASSERT_EQ (t->perSample, before->perSample) << "operation " << k;
                ASSERT_EQ (0, std::memcmp (t->data, before->data, sizeof (t->data))) << "operation " << k;
            }

    auto s = std::make_unique<Port<2, 512, 0>>();
    auto so = std::make_unique<Port<2, 512, 0>>();
    s->data[0] = 1.0f;
    so->data[0] = 5.0f;
    s->add (*so, 0);
    EXPECT_EQ (s->data[0], 1.0f);
}

TEST (BlockArithmetic, MultiplyAffineOnAConstantTargetUsesTheScaledForm)
{
    // Values chosen so that (c a) O + c b and (a O + b) c round differently.
    const float c = 0.1f, a = 0.3f, b = 0.7f;
    auto t = std::make_unique<Block>();
    auto o = std::make_unique<Block>();
    o->perSample = true;
    bool anyDiffers = false;
    for (int i = 0; i < 512; ++i)
        o->data[i] = 0.013f * static_cast<float> (i) + 0.1f;
    t->setConstant (c);
    t->multiplyAffine (*o, a, b, 512);
    ASSERT_TRUE (t->perSample);
    for (int i = 0; i < 512; ++i)
    {
        // c goes into both coefficients before the samples are calculated. In float this can
        // differ from (a O + b) c in the last bits, so the two forms are not interchangeable under
        // an exact comparison.
        const float ca = c * a, cb = c * b;
        const float oi = o->data[i];
        ASSERT_EQ (t->data[i], ca * oi + cb) << i;
        anyDiffers |= (ca * oi + cb) != (a * oi + b) * c;
    }
    // Shows that the values do tell the two forms apart; if they agreed at all 512 samples, the
    // test would prove nothing about the form.
    EXPECT_TRUE (anyDiffers);
}

TEST (BlockArithmetic, ClampTestsTheLowerLimitFirst)
{
    Block t;
    t.setConstant (1.5f);
    t.clamp (0.0f, 1.0f, 64);
    EXPECT_FALSE (t.perSample);
    EXPECT_EQ (t.read(), 1.0f);
    t.setConstant (0.5f);
    // 0.5 is below 0.8 and becomes 0.8 at once, without a second test against 0.2. 0.9 passes the
    // lower test, is above 0.2 and becomes 0.2.
    t.clamp (0.8f, 0.2f, 64);  // lo above hi: the lower test wins
    EXPECT_EQ (t.read(), 0.8f);
    t.setConstant (0.9f);
    t.clamp (0.8f, 0.2f, 64);
    EXPECT_EQ (t.read(), 0.2f);
}

TEST (StereoBlocks, CopyAndAdd)
{
    auto t = std::make_unique<Port<2, 512, 0>>();
    auto o = std::make_unique<Port<2, 512, 0>>();
    for (int i = 0; i < 1024; ++i)
    {
        // T counts from 100 and O from 0 across both channels, so channel 1 starts at 612 in T and
        // at 512 in O.
        t->data[i] = 100.0f + static_cast<float> (i);
        o->data[i] = static_cast<float> (i);
    }

    // A constant copies only channel 0's first value.
    o->perSample = false;
    t->perSample = true;
    t->copyFrom (*o);
    EXPECT_FALSE (t->perSample);
    EXPECT_EQ (t->channel[0][0], 0.0f);
    // 612 is T's own value: with O's flag false, channel 1 is not written.
    EXPECT_EQ (t->channel[1][0], 612.0f);
    EXPECT_EQ (t->channel[0][1], 101.0f);

    // A block copies both channels whole.
    o->perSample = true;
    t->copyFrom (*o);
    EXPECT_TRUE (t->perSample);
    EXPECT_EQ (0, std::memcmp (t->data, o->data, sizeof (t->data)));
    t->copyFrom (*t);

    // Over a sub-block: values 0 to n - 1 of each channel, the rest of T untouched.
    for (int i = 0; i < 1024; ++i)
        t->data[i] = 100.0f + static_cast<float> (i);
    t->perSample = false;
    t->copyFrom (*o, 10);
    EXPECT_TRUE (t->perSample);
    for (int i = 0; i < 512; ++i)
    {
        EXPECT_EQ (t->channel[0][i], i < 10 ? o->channel[0][i] : 100.0f + static_cast<float> (i)) << i;
        EXPECT_EQ (t->channel[1][i], i < 10 ? o->channel[1][i] : 612.0f + static_cast<float> (i)) << i;
    }
    t->copyFrom (*o);

    // add: the first n values of both channels, whatever the flags say.
    t->perSample = false;
    o->perSample = false;
    // Unlike the one-channel add, which changes one value when both sides are constant, this one
    // adds n samples per channel and leaves the flag as it was.
    t->add (*o, 10);
    EXPECT_FALSE (t->perSample);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (t->channel[0][i], i < 10 ? 2.0f * i : static_cast<float> (i));
        ASSERT_EQ (t->channel[1][i], i < 10 ? 2.0f * (512 + i) : static_cast<float> (512 + i));
    }
}

TEST (ControlPorts, ConcurrentWritesAndReadsSeeWholeValues)
{
    // One thread applies parameters while the audio thread reads: each read is one of the
    // written values, never a mixture (and the accesses are atomic for ThreadSanitizer).
    Port<1, 1, 0> port;
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
        {
            port.writeValue ((i & 1) ? 0.25f : 0.75f);
            port.writeOffset ((i & 1) ? 0.5f : 0.0f);
            port.write ((i & 1) ? 1.0f : 0.125f);
        }
        done = true;
    });
    int reads = 0;
    // At least 1,000 reads are made even if the writer finishes first, and reading goes on until
    // the writer is done.
    while (! done || reads < 1000)
    {
        const float v = port.read();
        // 0, -1 and 0 are the states before the first write. Each field is checked alone: nothing
        // here expects the three reads to come from the same round of the writer.
        ASSERT_TRUE (v == 0.0f || v == 1.0f || v == 0.125f) << v;
        const float value = port.readValue();
        ASSERT_TRUE (value == -1.0f || value == 0.25f || value == 0.75f) << value;
        const float offset = port.readOffset();
        ASSERT_TRUE (offset == 0.0f || offset == 0.5f) << offset;
        ++reads;
    }
    writer.join();
}
} // namespace
