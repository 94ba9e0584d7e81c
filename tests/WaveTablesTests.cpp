/*
 * Checks the wave table construction stage by stage, with each builder fed by the output of the
 * one before. Editor points become a sorted, periodically extended polygon, which is rendered as a
 * spline over one cycle of 32768 samples. That cycle is reduced to a pyramid of halving levels, by
 * plain means or by band limiting through transforms, and each pyramid sample is then expanded
 * into 32 interpolated entries. The early tests compare with values worked out by hand or
 * recomputed independently, while the later ones demand identical bits from the fast and reference
 * forms. Random inputs use fixed seeds, so a failing trial can be repeated.
 */
#include "synth/RealFft.h"
#include "synth/WaveTables.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace wt = vn::waveTables;

namespace
{

using Points = std::array<wt::PointValues, wt::numPoints>;

// Output arrays for `collectPolygon`, which receives bare pointers and so cannot know where they
// end. Both arrays therefore have `polygonCapacity` entries, the bound that the random test checks
// `count` against.
struct Polygon
{
    std::array<int32_t, wt::polygonCapacity> x {};
    std::array<float, wt::polygonCapacity> y {};
    // Entries in use, including the copies added before and after the cycle, so it is larger than
    // the number of points switched on.
    int32_t count = 0;
};

// A point as the editor stores it: x step 0 .. 8191, level -1 .. 1 (stored as (level + 1) / 2), type.
wt::PointValues point (int32_t xStep, float level, int32_t type)
{
    // The type is also the number of entries the point contributes to the polygon: 1, 2 or 3. Type
    // 0, which value-initialised slots have, leaves the slot out. A level of -0.25 is stored as
    // 0.375.
    return { xStep, (level + 1.0f) * 0.5f, type };
}

// Takes the complete slot array, since unused slots are recognised by their type and may lie
// anywhere between the used ones.
Polygon collect (const Points& points)
{
    Polygon p;
    p.count = wt::collectPolygon (points.data(), p.x.data(), p.y.data());
    return p;
}

// Renders into a buffer prefilled with NaN, so that unwritten samples show.
std::vector<float> render (const Points& points)
{
    const auto p = collect (points);
    std::vector<float> out ((size_t) wt::drawnSize, std::numeric_limits<float>::quiet_NaN());
    // The entry count has to be the one `collectPolygon` returned, because the extension entries
    // are what carry the curve across both ends of the cycle.
    wt::renderSpline (p.x.data(), p.y.data(), p.count, out.data());
    return out;
}

// Pins down the exact entries for each way a polygon is completed: nothing used, one distinct
// position, two entries at different positions, and three or more entries. The spline tests below
// depend on these rules.
TEST (WaveSpline, FinishingRulesOfThePolygon)
{
    {
        SCOPED_TRACE ("no point: flat zero");
        const auto p = collect (Points {});
        // Three equal entries at 0 and three at 32768: a triple at either end of the cycle keeps
        // the spline on one level for all samples between them.
        ASSERT_EQ (p.count, 6);
        const int32_t xs[6] = { 0, 0, 0, 32768, 32768, 32768 };
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ (p.x[(size_t) k], xs[k]);
            EXPECT_EQ (p.y[(size_t) k], 0.0f);
        }
    }

    // Cases that give a flat line at the level of the first entry.
    struct FlatCase
    {
        const char* what;
        std::vector<wt::PointValues> used;
    };
    const FlatCase flatCases[] = {
        { "one single point", { point (100, 0.5f, 1) } },
        { "one double point", { point (5000, -0.25f, 2) } },
        { "one triple point", { point (8191, 0.75f, 3) } },
        { "two single points at one position", { point (77, 0.5f, 1), point (77, -0.5f, 1) } },
        { "a single and a double point at one position", { point (300, -1.0f, 2), point (300, 1.0f, 1) } },
    };
    for (const auto& c : flatCases)
    {
        SCOPED_TRACE (c.what);
        Points points {};
        // Puts the used points in slots 3 and 10 with empty slots around them, so the collector
        // has to skip gaps, while the list order stays the index order that settles ties.
        for (size_t i = 0; i < c.used.size(); ++i)
            points[i * 7 + 3] = c.used[i];
        const auto p = collect (points);
        ASSERT_EQ (p.count, 6);
        // Undoes the mapping made by `point`. The levels in the table are exact in binary, such as
        // 0.5 stored as 0.75 and read back as 0.5, which is why the comparison below can demand
        // equality. When points share a position, the one with the lower index gives the level.
        const float level = 2.0f * c.used[0].y - 1.0f;
        for (int k = 0; k < 6; ++k)
        {
            EXPECT_EQ (p.x[(size_t) k], k < 3 ? 0 : 32768);
            EXPECT_EQ (p.y[(size_t) k], level);
        }
    }

    {
        SCOPED_TRACE ("two points at different positions: eight entries");
        Points points {};
        points[9] = point (6000, -0.5f, 1);  // b, listed first: the polygon sorts by position
        points[20] = point (1000, 0.5f, 1);  // a
        const auto p = collect (points);
        ASSERT_EQ (p.count, 8);
        // Steps are multiplied by four to get sample positions: 1000 becomes 4000 and 6000 becomes
        // 24000.
        const int32_t a = 4000, b = 24000;
        // Three entries are needed on each side, but the cycle holds only two, so the extension
        // reaches into a second neighbouring cycle: b - 65536 on the left and a + 65536 on the
        // right. The entries alternate b, a, b, a, which is why odd indices carry a's level of
        // 0.5.
        const int32_t xs[8] = { b - 65536, a - 32768, b - 32768, a, b, a + 32768, b + 32768, a + 65536 };
        for (int k = 0; k < 8; ++k)
        {
            EXPECT_EQ (p.x[(size_t) k], xs[k]) << k;
            EXPECT_EQ (p.y[(size_t) k], (k & 1) ? 0.5f : -0.5f) << k;
        }
    }

    {
        SCOPED_TRACE ("three or more: periodic extension, equal positions in index order");
        Points points {};
        points[0] = point (4000, 0.25f, 1);
        points[1] = point (1000, -0.75f, 2);
        points[2] = point (4000, 1.0f, 1);  // same x as point 0: follows it
        const auto p = collect (points);
        // Types 1, 2 and 1 give four entries, and the extension adds three before and three after.
        // The leading ones are the last three entries moved back by 32768, the trailing ones the
        // first three moved forward by 32768.
        ASSERT_EQ (p.count, 4 + 6);
        const int32_t xs[10] = { 16000 - 32768, 16000 - 32768, 16000 - 32768, 4000, 4000, 16000, 16000,
                                 4000 + 32768, 4000 + 32768, 16000 + 32768 };
        const float ys[10] = { -0.75f, 0.25f, 1.0f, -0.75f, -0.75f, 0.25f, 1.0f, -0.75f, -0.75f, 0.25f };
        // The last three entries before the extension are (4000, -0.75), (16000, 0.25), (16000, 1.0).
        const int32_t xsExpected[10] = { 4000 - 32768, 16000 - 32768, 16000 - 32768, 4000, 4000, 16000, 16000,
                                         4000 + 32768, 4000 + 32768, 16000 + 32768 };
        (void) xs;
        for (int k = 0; k < 10; ++k)
        {
            EXPECT_EQ (p.x[(size_t) k], xsExpected[k]) << k;
            EXPECT_EQ (p.y[(size_t) k], ys[k]) << k;
        }
    }
}

TEST (WaveSpline, PointsOffGiveZeros)
{
    const auto out = render (Points {});
    for (int j = 0; j < wt::drawnSize; ++j)
        ASSERT_EQ (out[(size_t) j], 0.0f) << j;
}

TEST (WaveSpline, OneUsedPointGivesItsLevelEverywhere)
{
    // Covers each multiplicity at the start, inside and at the last position of the cycle. The
    // level -0.625 is exact in binary, so every sample can be compared for equality.
    for (int32_t type = 1; type <= 3; ++type)
        for (int32_t xStep : { 0, 1234, 8191 })
        {
            SCOPED_TRACE (testing::Message() << "type " << type << " x " << xStep);
            Points points {};
            points[17] = point (xStep, -0.625f, type);
            const auto out = render (points);
            for (int j = 0; j < wt::drawnSize; ++j)
                ASSERT_EQ (out[(size_t) j], -0.625f) << j;
        }
}

TEST (WaveSpline, TwoSinglePointsGiveASmoothPeriodicShapeBetweenTheirLevels)
{
    // The two points lie 16384 samples apart, half a cycle, so the periodic control points are
    // evenly spaced and alternate between 1 and -1.
    Points points {};
    points[0] = point (1024, 1.0f, 1);   // position 4096
    points[1] = point (5120, -1.0f, 1);  // position 20480
    const auto out = render (points);

    // Starting values lie outside the possible levels, so the first sample replaces both.
    float lo = 2.0f, hi = -2.0f;
    float largestStep = 0.0f;
    for (int j = 0; j < wt::drawnSize; ++j)
    {
        const float v = out[(size_t) j];
        ASSERT_FALSE (std::isnan (v)) << j;
        lo = std::min (lo, v);
        hi = std::max (hi, v);
        // The modulo pairs the last sample with sample 0, so a jump at the cycle end counts like
        // any other step.
        largestStep = std::max (largestStep, std::abs (v - out[(size_t) ((j + 1) % wt::drawnSize)]));
    }
    // A B-spline of alternating control points spans a third of their difference.
    EXPECT_NEAR (hi, 1.0f / 3.0f, 1.0e-4f);
    // With even spacing the spline at a control point is (previous + 4 * own + next) / 6. At the
    // upper point that is (-1 + 4 - 1) / 6 = 1/3, and at the lower one the same with the sign
    // reversed.
    EXPECT_NEAR (lo, -1.0f / 3.0f, 1.0e-4f);
    EXPECT_LT (largestStep, 1.0e-3f) << "smooth, and periodic across the cycle end";
    // The peaks sit at the points.
    EXPECT_NEAR (out[4096], hi, 1.0e-5f);
    EXPECT_NEAR (out[20480], lo, 1.0e-5f);
}

// Three coinciding entries pull a cubic spline onto the point itself, and between two such points
// the curve is a straight line. This gives expected values for every sample without a second
// spline evaluator.
TEST (WaveSpline, TriplePointsAreJoinedByStraightLines)
{
    Points points {};
    points[2] = point (0, 1.0f, 3);
    points[5] = point (2048, -1.0f, 3);  // position 8192
    points[9] = point (6144, 0.0f, 3);   // position 24576
    const auto out = render (points);

    // The spline passes through each point; the write at x = 0 comes from the periodic extension
    // and lands there within single-precision rounding of the position.
    EXPECT_NEAR (out[0], 1.0f, 2.0e-4f);
    EXPECT_NEAR (out[8192], -1.0f, 1.0e-6f);
    EXPECT_NEAR (out[24576], 0.0f, 1.0e-6f);

    // Plain two-point interpolation. For j = 4096 on the first stretch it gives 1 + (-2) * 4096 /
    // 8192 = 0.
    auto line = [] (double x, double xa, double ya, double xb, double yb) { return ya + (yb - ya) * (x - xa) / (xb - xa); };
    // Sample 0 has its own check above. The last stretch runs towards position 32768 at level 1,
    // which is the first point repeated one cycle later.
    for (int j = 1; j < wt::drawnSize; ++j)
    {
        double expected;
        if (j <= 8192)
            expected = line (j, 0, 1, 8192, -1);
        else if (j <= 24576)
            expected = line (j, 8192, -1, 24576, 0);
        else
            expected = line (j, 24576, 0, 32768, 1);
        // The steepest stretch changes by 2 / 8192, about 2.4e-4 per sample, so the tolerance is
        // little more than the change over one sample.
        ASSERT_NEAR (out[(size_t) j], expected, 3.0e-4) << j;
    }
}

// The largest step, 8191, lands on 4 * 8191 = 32764, so samples 32765 to 32767 already belong to
// the line leading to the next cycle.
TEST (WaveSpline, LastPositionIsFourSamplesBeforeTheCycleEnd)
{
    Points points {};
    points[0] = point (8191, 1.0f, 3);
    points[1] = point (4096, -1.0f, 3);
    points[2] = point (2048, 0.0f, 3);
    const auto p = collect (points);
    ASSERT_EQ (p.count, 9 + 6);
    // Three leading copies come first, then the triples at 8192 and 16384, which puts the last
    // point's entries at indices 9 to 11.
    EXPECT_EQ (p.x[9], 32764);
    EXPECT_EQ (p.x[11], 32764);
    const auto out = render (points);
    EXPECT_NEAR (out[32764], 1.0f, 1.0e-6f);
    EXPECT_LT (out[32763], 1.0f);
}

// Feeds 2000 random point sets through collection and rendering, checking the capacity, that each
// sample is written, and the range. The mix favours awkward sets: shared positions, tight
// clusters, extreme levels and switched-off points.
TEST (WaveSpline, RandomPointSetsWriteEverySampleWithinRange)
{
    // Control levels within [-1, 1] keep the spline within [-1, 1]; the single-precision evaluation
    // may round a level of exactly 1 a few units in the last place beyond it.
    const float bound = 1.0f + 8.0f * std::numeric_limits<float>::epsilon();
    float worst = 0.0f;
    std::mt19937 rng (20261221);
    std::uniform_int_distribution<int> countDist (0, 40), xDist (0, 8191), typeDist (0, 3), smallX (0, 15);
    std::uniform_real_distribution<float> yDist (0.0f, 1.0f);
    std::bernoulli_distribution extreme (0.2), duplicate (0.25), clustered (0.2);

    Polygon p;
    std::vector<float> out ((size_t) wt::drawnSize);
    for (int trial = 0; trial < 2000; ++trial)
    {
        Points points {};
        const int used = countDist (rng);
        // A clustered trial draws steps 0 to 15, so its points crowd into positions 0 to 60 and
        // the spline between them is very steep.
        const bool cluster = clustered (rng);
        for (int i = 0; i < used; ++i)
        {
            auto& pt = points[(size_t) i];
            if (i > 0 && duplicate (rng))
                pt.xStep = points[(size_t) (i - 1)].xStep;
            else
                pt.xStep = cluster ? smallX (rng) : xDist (rng);
            // One value in five becomes exactly 0 or 1, that is level -1 or 1, where rounding can
            // push the result past the limit.
            pt.y = extreme (rng) ? (float) (rng() & 1) : yDist (rng);
            pt.type = typeDist (rng);
        }
        // Mixes used and unused slots, so index order has no relation to the order in which the
        // positions were drawn.
        std::shuffle (points.begin(), points.end(), rng);

        p.count = wt::collectPolygon (points.data(), p.x.data(), p.y.data());
        ASSERT_LE (p.count, wt::polygonCapacity);
        // The buffer is shared by all trials, so it must be refilled each time; otherwise a sample
        // left unwritten would show a plausible value from the previous trial.
        std::fill (out.begin(), out.end(), std::numeric_limits<float>::quiet_NaN());
        wt::renderSpline (p.x.data(), p.y.data(), p.count, out.data());
        for (int j = 0; j < wt::drawnSize; ++j)
        {
            const float v = out[(size_t) j];
            // Written as a condition that must hold, because comparisons with NaN are false: an
            // unwritten sample fails here too.
            ASSERT_TRUE (v >= -bound && v <= bound) << "trial " << trial << " sample " << j << " value " << v;
            worst = std::max (worst, std::abs (v));
        }
    }
    RecordProperty ("largestMagnitude", testing::PrintToString (worst));
}

// A wave rich in high harmonics for the table tests. It rises to 1 at position 32000 and falls to
// -1 by 32400, a drop of 2 within 400 samples, while the single and double points add rounded
// bends elsewhere.
std::vector<float> sharpWave()
{
    Points points {};
    points[0] = point (0, -1.0f, 3);
    points[1] = point (8000, 1.0f, 3);
    points[2] = point (8100, -1.0f, 3);
    points[3] = point (3000, 0.3f, 1);
    points[4] = point (5000, -0.6f, 2);
    return render (points);
}

// Level 0 averages four drawn samples into one, and each later level averages pairs, so the sizes
// run 8192, 4096, 2048 and so on.
TEST (WavePyramid, LevelsAreMeansOfTheLevelBelow)
{
    const auto drawn = sharpWave();
    std::vector<float> pyramid ((size_t) wt::pyramidSize, -5.0f);
    wt::buildPyramid (drawn.data(), pyramid.data());

    EXPECT_EQ (wt::levelOffset (0), 0);
    EXPECT_EQ (wt::levelOffset (1), 8192);
    // The eleven levels before it take 8192 + 4096 + ... + 8 = 16376 entries, and the last level
    // adds 4 more.
    EXPECT_EQ (wt::levelOffset (11), 16376);
    EXPECT_EQ (wt::levelOffset (11) + wt::levelSize (11), wt::pyramidSize);

    for (int k = 0; k < 8192; ++k)
    {
        const float* d = drawn.data() + 4 * k;
        // The comparison is exact, so the additions have to be made in this order: in floating
        // point another grouping may round differently.
        ASSERT_EQ (pyramid[(size_t) k], (((d[0] + d[1]) + d[2]) + d[3]) * 0.25f) << k;
    }
    for (int g = 1; g < wt::numLevels; ++g)
    {
        const float* p = pyramid.data() + wt::levelOffset (g - 1);
        const float* q = pyramid.data() + wt::levelOffset (g);
        for (int k = 0; k < wt::levelSize (g); ++k)
            ASSERT_EQ (q[k], (p[2 * k] + p[2 * k + 1]) * 0.5f) << g << " " << k;
    }
}

TEST (WavePhaseTables, EntriesInterpolateEachLevelAndWrap)
{
    const auto drawn = sharpWave();
    std::vector<float> pyramid ((size_t) wt::pyramidSize);
    wt::buildPyramid (drawn.data(), pyramid.data());
    std::vector<float> phases ((size_t) wt::phaseTableSize, std::numeric_limits<float>::quiet_NaN());
    wt::buildPhaseTables (pyramid.data(), phases.data());

    for (int g = 0; g < wt::numLevels; ++g)
    {
        SCOPED_TRACE (g);
        const int n = wt::levelSize (g);
        const float* p = pyramid.data() + wt::levelOffset (g);
        // Each pyramid sample owns 32 consecutive entries, so a level's tables start at 32 times
        // its pyramid offset.
        const float* t = phases.data() + 32 * wt::levelOffset (g);
        for (int k = 0; k < n; ++k)
        {
            ASSERT_EQ (t[32 * k], p[k]) << "entry 0 is the sample itself";
            // Catmull-Rom through the four neighbours, evaluated independently at a few phases.
            const double q0 = p[(k + n - 1) % n], q1 = p[k], q2 = p[(k + 1) % n], q3 = p[(k + 2) % n];
            for (int i : { 1, 8, 16, 31 })
            {
                // At i = 16 the formula reduces to (-q0 + 9 * q1 + 9 * q2 - q3) / 16. The
                // neighbours wrap within the level: with n = 4 and k = 3 they are samples 2, 3, 0
                // and 1.
                const double u = i / 32.0;
                const double expected = 0.5 * ((2 * q1) + (-q0 + q2) * u + (2 * q0 - 5 * q1 + 4 * q2 - q3) * u * u
                                                + (-q0 + 3 * q1 - 3 * q2 + q3) * u * u * u);
                ASSERT_NEAR (t[32 * k + i], expected, 1.0e-6) << k << " " << i;
            }
        }
    }

    // The fast path gives bit for bit what the one-value-at-a-time form gives.
    std::vector<float> reference ((size_t) wt::phaseTableSize);
    wt::buildPhaseTablesReference (pyramid.data(), reference.data());
    // Comparing bytes is stricter than comparing values, since 0.0f == -0.0f holds although the
    // bits differ.
    ASSERT_EQ (0, std::memcmp (reference.data(), phases.data(), sizeof (float) * reference.size()));
}

// Runs both vector paths against the reference on artificial pyramids, at each float-aligned start
// within a 16-byte block, and checks that nothing outside the table is touched.
TEST (WavePhaseTables, EveryCodePathGivesTheBitsOfTheOneValueForm)
{
    // Pyramids no spline makes, to reach every rounding: signed zeros, tiny and large values,
    // level-wide runs of one value.
    std::mt19937 rng (99);
    // The 12 extra floats leave four guards in front, room for a shift of up to three, and at
    // least five guards behind.
    std::vector<float> pyramid ((size_t) wt::pyramidSize), reference ((size_t) wt::phaseTableSize),
        fast ((size_t) wt::phaseTableSize + 12);
    const float specials[] = { 0.0f, -0.0f, 1.0e-30f, -1.0e-38f, 1.0f, -1.0f, 3.0e5f, 0.1f };
    for (int trial = 0; trial < 4; ++trial)
    {
        for (auto& v : pyramid)
        {
            const unsigned r = rng();
            // The low bits decide whether a special value is used and bits from 8 upwards decide
            // which one, so the two choices do not depend on each other. The other values are
            // multiples of 1e-6 between -1 and 1.
            v = (r % 4 == 0) ? specials[(r >> 8) % 8] : (float) ((int) (r % 2000001) - 1000000) * 1.0e-6f;
            if (trial == 3)  // neighbours of very different size: coefficients with many significant bits
                v = std::ldexp ((float) (rng() % 16777216 + 1) / 16777216.0f, (int) (rng() % 40) - 30) * ((r & 1) ? 1.0f : -1.0f);
        }
        if (trial == 2)
            std::fill (pyramid.begin() + wt::levelOffset (3), pyramid.begin() + wt::levelOffset (4), -0.0f);
        wt::buildPhaseTablesReference (pyramid.data(), reference.data());
        // Every start within 16 bytes (the wide path stores whole aligned 16-byte chunks); the
        // guard values around the table must stay.
        for (auto path : { wt::PhaseTablePath::sse2, wt::PhaseTablePath::avx })
            for (size_t shift = 0; shift < 4; ++shift)
            {
                std::fill (fast.begin(), fast.end(), -7.0f);
                float* table = fast.data() + 4 + shift;
                // The table is refilled with the guard value before each path and shift, so an
                // entry a path fails to write cannot be hidden by the result of an earlier run.
                wt::buildPhaseTablesWith (path, pyramid.data(), table);
                ASSERT_EQ (0, std::memcmp (reference.data(), table, sizeof (float) * wt::phaseTableSize))
                    << "trial " << trial << " path " << (int) path << " shift " << shift;
                for (size_t k = 0; k < 4 + shift; ++k)
                    ASSERT_EQ (fast[k], -7.0f);
                for (size_t k = 4 + shift + wt::phaseTableSize; k < fast.size(); ++k)
                    ASSERT_EQ (fast[k], -7.0f);
            }
    }
}

// Row k reads samples k - 1 to k + 2, so changing sample s affects rows s - 2 to s + 1, wrapped
// within the level. A change at sample 64 therefore reaches back to row 62, and one at sample 0
// reaches the last two rows of level 0.
TEST (WavePhaseTables, RebuildingFromAPreviousPyramidWritesWhatAFullBuildWrites)
{
    // The table holds the phase tables of `previous`; only rows whose samples changed are
    // rewritten, and the result must be the full build of the new pyramid, wherever the changes
    // sit (run edges, the wrap of a level, the last level) and wherever the table starts.
    std::mt19937 rng (7);
    std::vector<float> previous ((size_t) wt::pyramidSize);
    for (auto& v : previous)
        v = (float) ((int) (rng() % 2000001) - 1000000) * 1.0e-6f;

    struct Change
    {
        const char* name;
        std::vector<int> samples;  // pyramid indices changed
    };
    // With no sample changed, the update has to leave the table as it was.
    std::vector<Change> changes = {
        { "none", {} },
        { "one inside level 0", { 1000 } },
        { "first sample of level 0", { 0 } },
        { "last sample of level 0", { 8191 } },
        { "run edge", { 63, 64, 127 } },
        { "first of level 3", { wt::levelOffset (3) } },
        { "last sample of all", { wt::pyramidSize - 1 } },
        { "level 7 wrap", { wt::levelOffset (7), wt::levelOffset (8) - 1 } },
    };
    Change scattered { "scattered", {} };
    // An index may be drawn twice; its value is then altered twice, which still counts as one
    // changed sample.
    for (int i = 0; i < 40; ++i)
        scattered.samples.push_back ((int) (rng() % (unsigned) wt::pyramidSize));
    changes.push_back (scattered);
    Change wholeLevel { "whole level 5", {} };
    for (int k = 0; k < wt::levelSize (5); ++k)
        wholeLevel.samples.push_back (wt::levelOffset (5) + k);
    changes.push_back (wholeLevel);

    std::vector<float> expected ((size_t) wt::phaseTableSize), fast ((size_t) wt::phaseTableSize + 12);
    for (const auto& change : changes)
        for (bool signOfZero : { false, true })
        {
            auto next = previous;
            // In the ordinary case a sample of 0.6 becomes 0.6 * 0.5 + 0.25 = 0.55.
            for (int k : change.samples)
                next[(size_t) k] = signOfZero ? -0.0f : next[(size_t) k] * 0.5f + 0.25f;
            auto before = previous;
            if (signOfZero)
                for (int k : change.samples)
                    before[(size_t) k] = 0.0f;  // +0 before, -0 after: equal values, other bits
            wt::buildPhaseTablesReference (next.data(), expected.data());
            for (auto path : { wt::PhaseTablePath::sse2, wt::PhaseTablePath::avx })
                for (size_t shift = 0; shift < 4; ++shift)
                {
                    SCOPED_TRACE (testing::Message() << change.name << (signOfZero ? " (sign of zero)" : "") << " path "
                                                     << (int) path << " shift " << shift);
                    std::fill (fast.begin(), fast.end(), -7.0f);
                    float* table = fast.data() + 4 + shift;
                    // The incremental build relies on the table matching `before` exactly, so it
                    // is rebuilt for each path and shift; the preceding run has already moved its
                    // contents on to `next`.
                    wt::buildPhaseTablesReference (before.data(), table);
                    wt::buildPhaseTablesWith (path, next.data(), table, before.data());
                    ASSERT_EQ (0, std::memcmp (expected.data(), table, sizeof (float) * wt::phaseTableSize));
                    for (size_t k = 0; k < 4 + shift; ++k)
                        ASSERT_EQ (fast[k], -7.0f);
                    for (size_t k = 4 + shift + wt::phaseTableSize; k < fast.size(); ++k)
                        ASSERT_EQ (fast[k], -7.0f);
                }
        }
}

// The band-limiting buffers of one wave, as the band-limited wave holds them.
struct Bandlimiter
{
    // Creates the transforms and spectra first and collects raw pointers to them afterwards.
    // `waveSpectrum` and `work` have default initialisers, so they already have their full size
    // when the body takes their addresses.
    Bandlimiter()
    {
        // Index 0 is the transform of the whole drawn wave, so level g's transform sits at index 1
        // + g.
        transforms.emplace_back (new vn::RealFft (32768));
        for (int g = 0; g < wt::numLevels; ++g)
        {
            transforms.emplace_back (new vn::RealFft (wt::levelSize (g)));
            spectra.emplace_back ((size_t) wt::levelSize (g), 0.0f);
        }
        for (auto& t : transforms)
            transformPointers.push_back (t.get());
        for (auto& s : spectra)
            spectrumPointers.push_back (s.data());
        buffers = { transformPointers.data(), waveSpectrum.data(), spectrumPointers.data(), work.data() };
    }

    std::vector<std::unique_ptr<vn::RealFft>> transforms;
    std::vector<vn::RealFft*> transformPointers;
    std::vector<std::vector<float>> spectra;
    std::vector<float*> spectrumPointers;
    std::vector<float> waveSpectrum = std::vector<float> (32768);
    std::vector<float> work = std::vector<float> (8192);
    // Holds pointers into the vectors above and owns nothing, so it is usable only while this
    // object lives and those vectors are not resized.
    wt::BandlimitBuffers buffers {};
};

// Checks the result twice: in the spectra the builder leaves in its buffers, and by transforming
// each finished level again. The second check shows that the samples really match the spectrum.
TEST (WaveBandlimit, EachLevelKeepsOnlyItsLowestQuarterOfBins)
{
    const auto drawn = sharpWave();
    Bandlimiter b;
    std::vector<float> pyramid ((size_t) wt::pyramidSize);
    wt::buildBandlimitedPyramid (b.buffers, drawn.data(), pyramid.data());

    for (int g = 0; g < wt::numLevels; ++g)
    {
        SCOPED_TRACE (g);
        const int n = wt::levelSize (g);
        const float* level = pyramid.data() + wt::levelOffset (g);
        const auto& spectrum = b.spectra[(size_t) g];

        // The kept slots and nothing else.
        for (int slot = 0; slot < n; ++slot)
        {
            // A spectrum stores one part of bin k in slot k and the other in slot n/2 + k. Keeping
            // the lowest quarter of slots in each half means, for n = 8192, slots 0 to 2047 and
            // 4096 to 6143.
            const bool kept = slot < n / 4 || (slot >= n / 2 && slot < n / 2 + n / 4);
            if (! kept)
                ASSERT_EQ (spectrum[(size_t) slot], 0.0f) << slot;
        }
        // Slot n/2 holds bin n/2 rather than a second part of bin 0. It takes the drawn wave's
        // slot 16384 scaled by the ratio of lengths: for level 5 that is 256 / 32768 = 0.25 / 32.
        EXPECT_EQ (spectrum[(size_t) n / 2], b.waveSpectrum[16384] * 0.25f * std::ldexp (1.0f, -g));

        // The level's own spectrum: bins n/4 .. n/2 - 1 empty, bin n/2 the carried slot.
        vn::RealFft fft (n);
        std::vector<float> check ((size_t) n);
        fft.forward (check.data(), level);
        double peak = 0.0;
        // Bin 0 has no second part, since the slot it would use belongs to bin n/2, hence the 0 in
        // its place. The peak sets the scale for the tolerances below, with 1 as a floor for
        // nearly silent levels.
        for (int k = 0; k < n / 4; ++k)
            peak = std::max (peak, (double) std::hypot (check[(size_t) k], k > 0 ? check[(size_t) (n / 2 + k)] : 0.0f));
        for (int k = n / 4; k < n / 2; ++k)
        {
            const double magnitude = std::hypot (check[(size_t) k], check[(size_t) (n / 2 + k)]);
            ASSERT_LT (magnitude, 1.0e-5 * std::max (peak, 1.0)) << k;
        }
        EXPECT_NEAR (check[(size_t) n / 2], spectrum[(size_t) n / 2], 1.0e-4 * std::max (peak, 1.0));
    }
}

// Harmonics 3 and 100 show where each level cuts off. Levels 0 to 4 keep both, as 100 < 512 / 4;
// levels 5 to 9 keep only the third, as 3 < 16 / 4; levels 10 and 11 have to be silent.
TEST (WaveBandlimit, HarmonicsBelowTheLimitKeepTheirAmplitude)
{
    const double pi = 4.0 * std::atan (1.0);
    std::vector<float> drawn (32768);
    for (int j = 0; j < 32768; ++j)
        drawn[(size_t) j] = (float) (0.6 * std::cos (2.0 * pi * 3.0 * j / 32768.0) + 0.3 * std::sin (2.0 * pi * 100.0 * j / 32768.0));

    Bandlimiter b;
    std::vector<float> pyramid ((size_t) wt::pyramidSize);
    wt::buildBandlimitedPyramid (b.buffers, drawn.data(), pyramid.data());

    for (int g = 0; g < wt::numLevels; ++g)
    {
        SCOPED_TRACE (g);
        const int n = wt::levelSize (g);
        const float* level = pyramid.data() + wt::levelOffset (g);
        for (int k = 0; k < n; ++k)
        {
            double expected = 0.0;
            if (3 < n / 4)
                expected += 0.6 * std::cos (2.0 * pi * 3.0 * k / n);
            if (100 < n / 4)
                expected += 0.3 * std::sin (2.0 * pi * 100.0 * k / n);
            // Sample k is expected at phase k / n exactly, so band limiting must not shift the
            // wave in time.
            ASSERT_NEAR (level[k], expected, 2.0e-5) << k;
        }
    }
}

TEST (WaveBandlimit, SpectrumTableHoldsTheLowest64BinsOfLevel5)
{
    const auto drawn = sharpWave();
    std::vector<float> pyramid ((size_t) wt::pyramidSize);
    wt::buildPyramid (drawn.data(), pyramid.data());

    vn::RealFft fft (256);
    // Prefilled with 7 so that the slots expected to be zero must actually be written as zero.
    std::vector<float> spectrum (256, 7.0f);
    wt::buildSpectrumTable (fft, pyramid.data(), spectrum.data());

    std::vector<float> full (256);
    // The full transform of the same level serves as the reference: kept slots must equal it
    // exactly, without any rescaling.
    fft.forward (full.data(), pyramid.data() + wt::levelOffset (5));
    for (int slot = 0; slot < 256; ++slot)
    {
        const bool kept = slot < 64 || (slot >= 128 && slot < 192);
        ASSERT_EQ (spectrum[(size_t) slot], kept ? full[(size_t) slot] : 0.0f) << slot;
    }

    // On the band-limited path the level-5 spectrum is the table, with the same zero ranges.
    Bandlimiter b;
    // Overwrites the mean pyramid, which is no longer needed because `spectrum` and `full` were
    // computed from it above.
    wt::buildBandlimitedPyramid (b.buffers, drawn.data(), pyramid.data());
    const auto& level5 = b.spectra[5];
    for (int slot = 64; slot < 128; ++slot)
    {
        ASSERT_EQ (level5[(size_t) slot], 0.0f);
        ASSERT_EQ (level5[(size_t) slot + 128], 0.0f);
    }
    // Both paths describe the same low harmonics (the band-limited levels lose only the top bins).
    for (int k = 1; k < 16; ++k)
    {
        // The two paths filter differently, so they agree only roughly. The allowance is 0.05 *
        // 256 = 12.8 in the transform's own units, which grow with its length.
        EXPECT_NEAR (level5[(size_t) k], spectrum[(size_t) k], 0.05 * 256) << k;
        EXPECT_NEAR (level5[(size_t) k + 128], spectrum[(size_t) k + 128], 0.05 * 256) << k;
    }
}

} // namespace

namespace
{
// Folds the bytes into one number by an exclusive or and a multiplication each, with overflow
// wrapping modulo 2^64. Position matters as well as value, and because the bytes are taken in
// memory order, the result depends on the machine's byte order.
uint64_t digest (const float* values, size_t count)
{
    uint64_t h = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*> (values);
    for (size_t i = 0; i < count * sizeof (float); ++i)
        h = (h ^ bytes[i]) * 1099511628211ull;
    return h;
}

// Digests of every table of three fixed waves, taken from the one-value-at-a-time forms: the fast
// paths of the table building and of the transforms must keep every bit.
TEST (WaveTablesDigest, EveryTableKeepsItsBits)
{
    // One digest per stage, which helps to locate a difference. All stages derive from the drawn
    // wave, so a change in the spline usually alters all six, while a change confined to the phase
    // tables alters only the two phase digests.
    struct Expected
    {
        uint64_t drawn, pyramid, phases, bandlimitedPyramid, bandlimitedPhases, spectrumTable;
    };
    const Expected expected[3] = {
        { 0x547458bed8093b48ull, 0x6956839ec5ae108dull, 0x3ab84ef1d9dff814ull, 0xea702c03b49d9428ull, 0xee0038418dd9b8e9ull, 0xb06c0dfc38d62d41ull },
        { 0x0086d0156f038cb9ull, 0x8ccc3a688c0ac884ull, 0x027edbc4caec0f9full, 0x8efd65e9f5d40bc3ull, 0x1312cc7f54ec0286ull, 0x36364d549195e129ull },
        { 0x817e5bbdbcb98717ull, 0x8c9ff6c6b0168ae1ull, 0xaeefbada8ed8aa28ull, 0x9acf7b09675a7b5bull, 0xe70153e6a95c804cull, 0x7f58676dd297e978ull },
    };

    Bandlimiter b;
    std::vector<float> drawn ((size_t) wt::drawnSize, 0.0f), pyramid ((size_t) wt::pyramidSize),
        phases ((size_t) wt::phaseTableSize);
    for (unsigned seed = 0; seed < 3; ++seed)
    {
        SCOPED_TRACE (seed);
        // Plain modulo of the generator's output, so that the points are the same with every library.
        std::mt19937 rng (1000 + seed);
        Points points {};
        // Braced initialisers are evaluated from left to right, so position, level and type use
        // the generator's output in a fixed order. Reordering these draws would produce other
        // waves and invalidate the stored digests.
        for (auto& p : points)
            p = { (int32_t) (rng() % 8192), (float) (rng() % 1001) / 1000.0f, (int32_t) (rng() % 4) };
        const auto polygon = collect (points);
        wt::renderSpline (polygon.x.data(), polygon.y.data(), polygon.count, drawn.data());

        wt::buildPyramid (drawn.data(), pyramid.data());
        wt::buildPhaseTables (pyramid.data(), phases.data());
        std::vector<float> spectrum (256);
        // The added 1 skips the transform of the whole drawn wave at index 0.
        wt::buildSpectrumTable (*b.transforms[1 + wt::spectrumLevel], pyramid.data(), spectrum.data());
        const uint64_t d = digest (drawn.data(), drawn.size()), p = digest (pyramid.data(), pyramid.size()),
                       ph = digest (phases.data(), phases.size()), s = digest (spectrum.data(), spectrum.size());

        // Reuses `pyramid` and `phases`, so the digests of the mean-based tables have to be taken
        // before this call.
        wt::buildBandlimitedPyramid (b.buffers, drawn.data(), pyramid.data());
        wt::buildPhaseTables (pyramid.data(), phases.data());
        const uint64_t bp = digest (pyramid.data(), pyramid.size()), bph = digest (phases.data(), phases.size());

        EXPECT_EQ (d, expected[seed].drawn);
        EXPECT_EQ (p, expected[seed].pyramid);
        EXPECT_EQ (ph, expected[seed].phases);
        EXPECT_EQ (bp, expected[seed].bandlimitedPyramid);
        EXPECT_EQ (bph, expected[seed].bandlimitedPhases);
        EXPECT_EQ (s, expected[seed].spectrumTable);
    }
}
} // namespace
