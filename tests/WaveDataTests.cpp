/*
 * Checks the state of a newly built WaveData and the host parameter numbers it gives to the x, y
 * and type of each wave's points. The numbering is recomputed here by formula, then checked for
 * gaps and against a few fixed values.
 */
#include "synth/WaveData.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

TEST (WaveData, StartsEmptyWithTheDefaultViewFlags)
{
    vn::WaveData data;
    const bool flags[9] = { false, false, false, true, true, true, true, false, true };
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (data.viewFlags[i], flags[i]) << i;
    EXPECT_FALSE (data.hasWaveformClipboard);
    EXPECT_FALSE (data.hasEnvelopeClipboard);
    for (int w = 0; w < vn::WaveData::numWaves; ++w)
    {
        EXPECT_TRUE (data.undoStacks[w].empty());
        EXPECT_TRUE (data.redoStacks[w].empty());
        EXPECT_EQ (data.displayTables[w], nullptr);
        EXPECT_EQ (data.spectrumTables[w], nullptr);
        EXPECT_EQ (data.displaySizes[w], 0);
        EXPECT_EQ (data.spectrumSizes[w], 0);
        for (int p = 0; p < vn::WaveData::numPoints; ++p)
        {
            EXPECT_EQ (data.points[w].x[p], 0);
            EXPECT_EQ (data.points[w].y[p], 0.0f);
            EXPECT_EQ (data.points[w].type[p], 0);
        }
    }
}

TEST (WaveData, ParameterIndicesFollowTheRegistrationOrder)
{
    vn::WaveData data;
    data.assignParameterIndices (453);

    std::set<int> seen;
    for (int w = 0; w < vn::WaveData::numWaves; ++w)
        for (int p = 0; p < vn::WaveData::numPoints; ++p)
        {
            // Waves 0 to 9 are split: points 0 to 19 of all ten come first, then their remaining
            // points from 1053. Later waves keep 120 numbers in one run. Wave 9, point 19 has x =
            // 453 + 540 + 57 = 1050, so its type is 1052.
            int x;
            if (w < 10)
                x = p < 20 ? 453 + 60 * w + 3 * p : 1053 + 60 * w + 3 * (p - 20);
            else
                x = 1653 + 120 * (w - 10) + 3 * p;
            ASSERT_EQ (data.xIndex[w][p], x) << w << " " << p;
            ASSERT_EQ (data.yIndex[w][p], x + 1) << w << " " << p;
            ASSERT_EQ (data.typeIndex[w][p], x + 2) << w << " " << p;
            seen.insert ({ x, x + 1, x + 2 });
        }
    // A set drops duplicates, and 453 to 2732 spans exactly 2280 numbers, so these three checks
    // together prove that no number is shared or skipped.
    EXPECT_EQ (seen.size(), 2280u);
    EXPECT_EQ (*seen.begin(), 453);
    EXPECT_EQ (*seen.rbegin(), 2732);

    // Spot values: Wave10.20 Type, Wave1.21 X, VolEG Attack 1 Y, EG Attack 1 Y, EG Loop 40 Type.
    EXPECT_EQ (data.typeIndex[9][19], 1052);
    EXPECT_EQ (data.xIndex[0][20], 1053);
    EXPECT_EQ (data.yIndex[10][0], 1654);
    EXPECT_EQ (data.yIndex[16][0], 2374);
    EXPECT_EQ (data.typeIndex[18][39], 2732);
}

} // namespace
