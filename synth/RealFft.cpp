/*
 * Computes the Fourier transform of a real block whose size N is a power of two, and the unscaled
 * inverse. The constructor builds the bit-reversal table, the cosine runs and a work buffer; both
 * transforms use that one buffer, so an object can run only one transform at a time. forward
 * gathers the input through the table in three fused passes, then doubles the group size pass by
 * pass, swapping between buffer and output. inverse undoes the same passes in the opposite order
 * and leaves values N times too large, which rescale corrects. A spectrum holds the real parts of
 * bins 0 .. N/2, then the sine sums of bins 1 .. N/2 - 1.
 */
#include "synth/RealFft.h"

#include <cmath>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
// Where this stays undefined, #if reads it as 0, so the intrinsics drop out and the single-value
// loops do the whole job.
#define VN_REAL_FFT_X86 1
#endif

namespace vn
{
namespace
{
    // Every vector path does, lane by lane, exactly the operations of the one-value form, so all
    // paths give the same bits.
    //
    // The butterfly loops run vector blocks over i = 1 .. half of a group. Lane i = half writes
    // only places that the group's four special values overwrite afterwards (or, in the inverse,
    // the next group's first value, written after it), and reads the next group's first value and
    // the next pass's first cosine. The last group of a pass has no next group (and the last pass
    // no next cosine run), so there the blocks stop at half - 1 and single steps finish the group.

    // One value of the fused first three passes of the forward transform: r < N/8, e = N/8.
    inline void forwardFirstPassesOne (const float* x, float* out, int32_t r, int32_t e, float sqrtHalf) noexcept
    {
        // The eight inputs lie N/8 apart and are taken in three-bit reversed order: 0, 4, 2, 6,
        // then 1, 5, 3, 7. For N = 16 and r = 1 that is x[1], x[9], x[5], x[13], then x[3], x[11],
        // x[7], x[15].
        const float* xa = x + r;
        const float x0 = xa[0], x1 = xa[4 * e], x2 = xa[2 * e], x3 = xa[6 * e];
        const float y0 = xa[e], y1 = xa[5 * e], y2 = xa[3 * e], y3 = xa[7 * e];
        // First and second pass: group rev[r] from the x values, group rev[r] + 4 from the y values.
        const float d1 = x0 - x1, d3 = x2 - x3, s0 = x0 + x1, s2 = x2 + x3;
        const float d0 = s0 + s2, d2 = s0 - s2;
        const float d5 = y0 - y1, d7 = y2 - y3, t0 = y0 + y1, t2 = y2 + y3;
        const float d4 = t0 + t2, d6 = t0 - t2;
        // Third pass.
        out[0] = d0 + d4;
        out[4] = d0 - d4;
        // Bin 2 of an eight-value group has a quarter turn as its factor (cosine 0, sine 1), so
        // the two halves pass through unmultiplied as real and imaginary part.
        out[2] = d2;
        out[6] = d6;
        // At bin 1 cosine and sine are both sqrt (1/2), so the general a * co - b * si needs one
        // multiplication instead of two.
        float v = (d5 - d7) * sqrtHalf;
        out[1] = d1 + v;
        out[3] = d1 - v;
        v = (d5 + d7) * sqrtHalf;
        out[5] = v + d3;
        out[7] = v - d3;
    }

    // The last three passes of the inverse transform, backwards, for one r < N/8.
    inline void inverseLastPassesOne (const float* s, float* x, int32_t r, int32_t e, float sqrtHalf) noexcept
    {
        // Undoes the third forward pass without halving. Sums such as s[0] + s[4] come back at
        // twice their size, so s[2] and s[6], which the forward pass only copied, are doubled to
        // match.
        const float d0 = s[0] + s[4], d4 = s[0] - s[4], d2 = s[2] * 2.0f, d6 = s[6] * 2.0f;
        const float d1 = s[1] + s[3], d3 = s[5] - s[7];
        const float vr = s[1] - s[3], vi = s[5] + s[7];
        const float d5 = (vr + vi) * sqrtHalf, d7 = (vi - vr) * sqrtHalf;
        float* xa = x + r;
        // The second and first pass backwards, each doubling once more: together with the step
        // above, x comes out eight times too large.
        const float b0 = d0 + d2, b2 = d0 - d2, b1 = d1 * 2.0f, b3 = d3 * 2.0f;
        xa[0] = b0 + b1;
        xa[4 * e] = b0 - b1;
        xa[2 * e] = b2 + b3;
        xa[6 * e] = b2 - b3;
        const float c0 = d4 + d6, c2 = d4 - d6, c1 = d5 * 2.0f, c3 = d7 * 2.0f;
        xa[e] = c0 + c1;
        xa[5 * e] = c0 - c1;
        xa[3 * e] = c2 + c3;
        xa[7 * e] = c2 - c3;
    }

    // One butterfly i (1 .. half - 1) of a forward group.
    inline void forwardOne (const float* s1r, const float* s2r, const float* s1i, const float* s2i, float* dr, float* di,
                            const float* cs, int32_t n, int32_t half, int32_t i) noexcept
    {
        // cs holds cos (i pi / n) for i below half, and reading it from the far end gives the
        // sine. With n = 8 and half = 4, i = 1 takes cs[1] = cos 22.5 degrees = 0.924 and cs[3] =
        // cos 67.5 degrees = 0.383, which is sin 22.5 degrees.
        const float co = cs[i];
        const float si = cs[half - i];
        float v = s2r[i] * co - s2i[i] * si;
        dr[i] = s1r[i] + v;
        // A real signal's spectrum is mirrored, so one complex product serves two bins: i, and n -
        // i with the second half subtracted and the sign of the imaginary part turned. di[-i] is
        // the real slot of bin n - i, and di[n - i] is its imaginary slot.
        di[-i] = s1r[i] - v;
        v = s2r[i] * si + s2i[i] * co;
        di[i] = v + s1i[i];
        di[n - i] = v - s1i[i];
    }

    // Takes forwardOne back for the same i: sums and differences of bin i and its mirror bin n - i
    // separate the two half-size groups again, both at twice their forward size.
    inline void inverseOne (const float* sr, const float* si, float* d1r, float* d1i, float* d2r, float* d2i,
                            const float* cs, int32_t n, int32_t half, int32_t i) noexcept
    {
        d1r[i] = sr[i] + si[-i];
        d1i[i] = si[i] - si[n - i];
        const float co = cs[i];
        const float sn = cs[half - i];
        const float vr = sr[i] - si[-i];
        const float vi = si[i] + si[n - i];
        // Turns by the opposite angle. As co * co + sn * sn = 1, this leaves twice the second
        // group's value, up to rounding.
        d2r[i] = vr * co + vi * sn;
        d2i[i] = vi * co - vr * sn;
    }

    // A whole pass: Block (a callable for one vector block at i, or none) covers i = 1 .. half
    // in steps of `width` where the lane trick allows it, single steps do the rest.
#define VN_FORWARD_PASS(BLOCKS)                                                                 \
    for (int32_t c = 0; c < length; c += 2 * n)                                                  \
    {                                                                                            \
        const float* s1r = src + c;                                                              \
        const float* s2r = s1r + n;                                                              \
        const float* s1i = s1r + half;                                                           \
        const float* s2i = s1i + n;                                                              \
        float* dr = dst + c;                                                                     \
        float* di = dr + n;                                                                      \
        const int32_t end = c + 2 * n < length ? half + 1 : half;                                \
        (void) end;                                                                              \
        int32_t i = 1;                                                                           \
        BLOCKS                                                                                   \
        for (; i < half; ++i)                                                                    \
            forwardOne (s1r, s2r, s1i, s2i, dr, di, cs, n, half, i);                             \
        dr[0] = s1r[0] + s2r[0];                                                                 \
        di[0] = s1r[0] - s2r[0];                                                                 \
        dr[half] = s1r[half];                                                                    \
        di[half] = s2r[half];                                                                    \
    }

// Relies on the names src, dst, cs, n, half and length of the function it stands in. Groups have
// to run upwards and the four special values have to follow the loops: a vector lane at i = half
// writes to d2r[0], d1r[half], d2r[half] and the next group's d1r[0], which only these later
// writes put right.
#define VN_INVERSE_PASS(BLOCKS)                                                                 \
    for (int32_t c = 0; c < length; c += 2 * n)                                                  \
    {                                                                                            \
        const float* sr = src + c;                                                               \
        const float* si = sr + n;                                                                \
        float* d1r = dst + c;                                                                    \
        float* d2r = d1r + n;                                                                    \
        float* d1i = d1r + half;                                                                 \
        float* d2i = d1i + n;                                                                    \
        const int32_t end = c + 2 * n < length ? half + 1 : half;                                \
        (void) end;                                                                              \
        int32_t i = 1;                                                                           \
        BLOCKS                                                                                   \
        for (; i < half; ++i)                                                                    \
            inverseOne (sr, si, d1r, d1i, d2r, d2i, cs, n, half, i);                             \
        d1r[0] = sr[0] + si[0];                                                                  \
        d2r[0] = sr[0] - si[0];                                                                  \
        d1r[half] = sr[half] * 2.0f;                                                             \
        d2r[half] = si[half] * 2.0f;                                                             \
    }

    // BLOCKS is statement text pasted into the loop, not an object. Here it is empty, so i starts
    // the single steps at 1 and `end` has no reader, which is why the macro casts it to void.
    void forwardPassScalar (const float* src, float* dst, const float* cs, int32_t n, int32_t half, int32_t length) noexcept
    {
        VN_FORWARD_PASS ()
    }

    void inversePassScalar (const float* src, float* dst, const float* cs, int32_t n, int32_t half, int32_t length) noexcept
    {
        VN_INVERSE_PASS ()
    }

#if VN_REAL_FFT_X86
    // SSE2, part of every x86-64: four lanes.
    inline __m128 reversed4 (__m128 v) noexcept { return _mm_shuffle_ps (v, v, _MM_SHUFFLE (0, 1, 2, 3)); }

    // Handles as many whole blocks of four as fit below `end` and returns the first i left over,
    // so the caller's single steps carry on from there. Keep the arithmetic in step with
    // forwardOne.
    inline int32_t forwardGroupSse2 (const float* s1r, const float* s2r, const float* s1i, const float* s2i, float* dr, float* di,
                              const float* cs, int32_t n, int32_t half, int32_t i, int32_t end) noexcept
    {
        // With half = 4, a group that has a successor gets end = 5, and one block covers i = 1 ..
        // 4. The last group gets end = 4, no block fits, and the single steps do i = 1 .. 3.
        for (; i + 4 <= end; i += 4)
        {
            const __m128 co = _mm_loadu_ps (cs + i);
            // Lane k needs cs[half - i - k], which runs downwards, so the four values are loaded
            // from the lowest address and reversed. As i + 3 is at most half, the load never
            // starts before cs[0].
            const __m128 si = reversed4 (_mm_loadu_ps (cs + half - i - 3));
            const __m128 a = _mm_loadu_ps (s2r + i);
            const __m128 b = _mm_loadu_ps (s2i + i);
            const __m128 r1 = _mm_loadu_ps (s1r + i);
            const __m128 i1 = _mm_loadu_ps (s1i + i);
            // Product and subtraction stay separate instructions. A fused multiply-add would round
            // once instead of twice and break the equality of bits with the other paths.
            const __m128 v = _mm_sub_ps (_mm_mul_ps (a, co), _mm_mul_ps (b, si));
            _mm_storeu_ps (dr + i, _mm_add_ps (r1, v));
            // The mirrored bins go down in memory: for i = 1 the lanes belong at di[-1], di[-2],
            // di[-3], di[-4], so the block is stored reversed from di - 4.
            _mm_storeu_ps (di - i - 3, reversed4 (_mm_sub_ps (r1, v)));
            const __m128 w = _mm_add_ps (_mm_mul_ps (a, si), _mm_mul_ps (b, co));
            _mm_storeu_ps (di + i, _mm_add_ps (w, i1));
            _mm_storeu_ps (di + n - i - 3, reversed4 (_mm_sub_ps (w, i1)));
        }
        return i;
    }

    // The vector form of inverseOne, with the same contract as forwardGroupSse2: it returns the
    // first i not done. Up to three values before `end` can remain for the single steps.
    inline int32_t inverseGroupSse2 (const float* sr, const float* si, float* d1r, float* d1i, float* d2r, float* d2i,
                              const float* cs, int32_t n, int32_t half, int32_t i, int32_t end) noexcept
    {
        for (; i + 4 <= end; i += 4)
        {
            const __m128 r = _mm_loadu_ps (sr + i);
            // si points at the middle of the source group, so si[-i] is the real part of bin n -
            // i. The mirrored values are loaded from the low end and reversed to line up with r.
            const __m128 mirrorR = reversed4 (_mm_loadu_ps (si - i - 3));
            const __m128 im = _mm_loadu_ps (si + i);
            const __m128 mirrorI = reversed4 (_mm_loadu_ps (si + n - i - 3));
            _mm_storeu_ps (d1r + i, _mm_add_ps (r, mirrorR));
            _mm_storeu_ps (d1i + i, _mm_sub_ps (im, mirrorI));
            const __m128 co = _mm_loadu_ps (cs + i);
            const __m128 sn = reversed4 (_mm_loadu_ps (cs + half - i - 3));
            const __m128 vr = _mm_sub_ps (r, mirrorR);
            const __m128 vi = _mm_add_ps (im, mirrorI);
            _mm_storeu_ps (d2r + i, _mm_add_ps (_mm_mul_ps (vr, co), _mm_mul_ps (vi, sn)));
            _mm_storeu_ps (d2i + i, _mm_sub_ps (_mm_mul_ps (vi, co), _mm_mul_ps (vr, sn)));
        }
        return i;
    }

    void forwardPassSse2 (const float* src, float* dst, const float* cs, int32_t n, int32_t half, int32_t length) noexcept
    {
        // The commas of the call sit inside its parentheses, so the macro still receives a single
        // argument.
        VN_FORWARD_PASS (i = forwardGroupSse2 (s1r, s2r, s1i, s2i, dr, di, cs, n, half, i, end);)
    }

    void inversePassSse2 (const float* src, float* dst, const float* cs, int32_t n, int32_t half, int32_t length) noexcept
    {
        VN_INVERSE_PASS (i = inverseGroupSse2 (sr, si, d1r, d1i, d2r, d2i, cs, n, half, i, end);)
    }

    // Fused first three forward passes, four r at a time (e a multiple of 4); returns the next r.
    int32_t forwardFirstPassesSse2 (const float* x, float* out, const int32_t* rev, int32_t e, float sqrtHalf, int32_t r) noexcept
    {
        const __m128 h = _mm_set1_ps (sqrtHalf);
        // When e is below 4 (N = 8 or 16) the loop does not run and r returns unchanged, leaving
        // the groups to forwardFirstPassesOne.
        for (; r + 4 <= e; r += 4)
        {
            const float* xa = x + r;
            // Loads are unaligned because x comes from the caller with no alignment asked of it.
            const __m128 x0 = _mm_loadu_ps (xa), x1 = _mm_loadu_ps (xa + 4 * e), x2 = _mm_loadu_ps (xa + 2 * e),
                         x3 = _mm_loadu_ps (xa + 6 * e);
            const __m128 y0 = _mm_loadu_ps (xa + e), y1 = _mm_loadu_ps (xa + 5 * e), y2 = _mm_loadu_ps (xa + 3 * e),
                         y3 = _mm_loadu_ps (xa + 7 * e);
            const __m128 d1 = _mm_sub_ps (x0, x1), d3 = _mm_sub_ps (x2, x3), s0 = _mm_add_ps (x0, x1), s2 = _mm_add_ps (x2, x3);
            const __m128 d0 = _mm_add_ps (s0, s2), d2 = _mm_sub_ps (s0, s2);
            const __m128 d5 = _mm_sub_ps (y0, y1), d7 = _mm_sub_ps (y2, y3), t0 = _mm_add_ps (y0, y1), t2 = _mm_add_ps (y2, y3);
            const __m128 d4 = _mm_add_ps (t0, t2), d6 = _mm_sub_ps (t0, t2);
            __m128 o0 = _mm_add_ps (d0, d4), o4 = _mm_sub_ps (d0, d4), o2 = d2, o6 = d6;
            const __m128 v = _mm_mul_ps (_mm_sub_ps (d5, d7), h);
            __m128 o1 = _mm_add_ps (d1, v), o3 = _mm_sub_ps (d1, v);
            const __m128 w = _mm_mul_ps (_mm_add_ps (d5, d7), h);
            __m128 o5 = _mm_add_ps (w, d3), o7 = _mm_sub_ps (w, d3);
            // So far each register holds one output index for four different r. The transposition
            // turns that into four consecutive outputs of one r per register, ready to be stored
            // in one go.
            _MM_TRANSPOSE4_PS (o0, o1, o2, o3);
            _MM_TRANSPOSE4_PS (o4, o5, o6, o7);
            const __m128 lo[4] = { o0, o1, o2, o3 }, hi[4] = { o4, o5, o6, o7 };
            for (int j = 0; j < 4; ++j)
            {
                // The table scatters the groups. As r is below N/8, its top three bits are 0, so
                // rev[r] has its low three bits at 0: groups start at multiples of 8 and cannot
                // overlap.
                float* g = out + rev[r + j];
                _mm_storeu_ps (g, lo[j]);
                _mm_storeu_ps (g + 4, hi[j]);
            }
        }
        return r;
    }

    // Vector form of inverseLastPassesOne for four r at a time. It reads groups through the table
    // and writes x in runs of four neighbours, and returns the first r not done.
    int32_t inverseLastPassesSse2 (const float* src, float* x, const int32_t* rev, int32_t e, float sqrtHalf, int32_t r) noexcept
    {
        const __m128 h = _mm_set1_ps (sqrtHalf), two = _mm_set1_ps (2.0f);
        for (; r + 4 <= e; r += 4)
        {
            __m128 s0 = _mm_loadu_ps (src + rev[r]), s1 = _mm_loadu_ps (src + rev[r + 1]), s2 = _mm_loadu_ps (src + rev[r + 2]),
                   s3 = _mm_loadu_ps (src + rev[r + 3]);
            __m128 s4 = _mm_loadu_ps (src + rev[r] + 4), s5 = _mm_loadu_ps (src + rev[r + 1] + 4),
                   s6 = _mm_loadu_ps (src + rev[r + 2] + 4), s7 = _mm_loadu_ps (src + rev[r + 3] + 4);
            // Here the transposition comes first: it turns four groups of consecutive values into
            // registers that hold one group index for four r, which the arithmetic below needs.
            _MM_TRANSPOSE4_PS (s0, s1, s2, s3);
            _MM_TRANSPOSE4_PS (s4, s5, s6, s7);
            const __m128 d0 = _mm_add_ps (s0, s4), d4 = _mm_sub_ps (s0, s4), d2 = _mm_mul_ps (s2, two), d6 = _mm_mul_ps (s6, two);
            const __m128 d1 = _mm_add_ps (s1, s3), d3 = _mm_sub_ps (s5, s7);
            const __m128 vr = _mm_sub_ps (s1, s3), vi = _mm_add_ps (s5, s7);
            const __m128 d5 = _mm_mul_ps (_mm_add_ps (vr, vi), h), d7 = _mm_mul_ps (_mm_sub_ps (vi, vr), h);
            float* xa = x + r;
            const __m128 b0 = _mm_add_ps (d0, d2), b2 = _mm_sub_ps (d0, d2), b1 = _mm_mul_ps (d1, two), b3 = _mm_mul_ps (d3, two);
            _mm_storeu_ps (xa, _mm_add_ps (b0, b1));
            _mm_storeu_ps (xa + 4 * e, _mm_sub_ps (b0, b1));
            _mm_storeu_ps (xa + 2 * e, _mm_add_ps (b2, b3));
            _mm_storeu_ps (xa + 6 * e, _mm_sub_ps (b2, b3));
            const __m128 c0 = _mm_add_ps (d4, d6), c2 = _mm_sub_ps (d4, d6), c1 = _mm_mul_ps (d5, two), c3 = _mm_mul_ps (d7, two);
            _mm_storeu_ps (xa + e, _mm_add_ps (c0, c1));
            _mm_storeu_ps (xa + 5 * e, _mm_sub_ps (c0, c1));
            _mm_storeu_ps (xa + 3 * e, _mm_add_ps (c2, c3));
            _mm_storeu_ps (xa + 7 * e, _mm_sub_ps (c2, c3));
        }
        return r;
    }

    // AVX2: eight lanes, chosen at run time.
    bool hasAvx2() noexcept
    {
        // A function-local static is set on the first call, under the language's own locking, and
        // later calls only read it.
        static const bool supported = __builtin_cpu_supports ("avx2");
        return supported;
    }

    __attribute__ ((target ("avx2"))) inline __m256 reversed (__m256 v) noexcept
    {
        // Needs the AVX2 permutation because a plain shuffle cannot move floats across the two
        // 128-bit halves.
        return _mm256_permutevar8x32_ps (v, _mm256_setr_epi32 (7, 6, 5, 4, 3, 2, 1, 0));
    }

    // Rows to columns of an 8 x 8 block (its own inverse).
    __attribute__ ((target ("avx2"))) inline void transpose8 (__m256* v) noexcept
    {
        // Unpacking interleaves two rows within each 128-bit half. With rows a, b, c, d, t0 is a0
        // b0 a1 b1 | a4 b4 a5 b5, and t2 is the same for c and d.
        const __m256 t0 = _mm256_unpacklo_ps (v[0], v[1]), t1 = _mm256_unpackhi_ps (v[0], v[1]);
        const __m256 t2 = _mm256_unpacklo_ps (v[2], v[3]), t3 = _mm256_unpackhi_ps (v[2], v[3]);
        const __m256 t4 = _mm256_unpacklo_ps (v[4], v[5]), t5 = _mm256_unpackhi_ps (v[4], v[5]);
        const __m256 t6 = _mm256_unpacklo_ps (v[6], v[7]), t7 = _mm256_unpackhi_ps (v[6], v[7]);
        // 0x44 joins the low pairs and 0xEE the high pairs of both operands, so u0 becomes a0 b0
        // c0 d0 | a4 b4 c4 d4.
        const __m256 u0 = _mm256_shuffle_ps (t0, t2, 0x44), u1 = _mm256_shuffle_ps (t0, t2, 0xEE);
        const __m256 u2 = _mm256_shuffle_ps (t1, t3, 0x44), u3 = _mm256_shuffle_ps (t1, t3, 0xEE);
        const __m256 u4 = _mm256_shuffle_ps (t4, t6, 0x44), u5 = _mm256_shuffle_ps (t4, t6, 0xEE);
        const __m256 u6 = _mm256_shuffle_ps (t5, t7, 0x44), u7 = _mm256_shuffle_ps (t5, t7, 0xEE);
        // 0x20 joins the low halves and 0x31 the high halves. The first four results are therefore
        // columns 0 .. 3 and the last four columns 4 .. 7.
        v[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        v[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        v[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        v[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        v[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        v[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        v[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        v[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

    // Eight-lane twin of forwardGroupSse2. It needs half of at least 8 to run at all; smaller
    // groups fall through to the four-lane version with i still at 1.
    __attribute__ ((target ("avx2"))) inline int32_t forwardGroupAvx2 (const float* s1r, const float* s2r, const float* s1i,
                                                               const float* s2i, float* dr, float* di, const float* cs,
                                                               int32_t n, int32_t half, int32_t i, int32_t end) noexcept
    {
        for (; i + 8 <= end; i += 8)
        {
            const __m256 co = _mm256_loadu_ps (cs + i);
            // Same downward run of sines as with four lanes, now starting seven places lower.
            const __m256 si = reversed (_mm256_loadu_ps (cs + half - i - 7));
            const __m256 a = _mm256_loadu_ps (s2r + i);
            const __m256 b = _mm256_loadu_ps (s2i + i);
            const __m256 r1 = _mm256_loadu_ps (s1r + i);
            const __m256 i1 = _mm256_loadu_ps (s1i + i);
            const __m256 v = _mm256_sub_ps (_mm256_mul_ps (a, co), _mm256_mul_ps (b, si));
            _mm256_storeu_ps (dr + i, _mm256_add_ps (r1, v));
            _mm256_storeu_ps (di - i - 7, reversed (_mm256_sub_ps (r1, v)));
            const __m256 w = _mm256_add_ps (_mm256_mul_ps (a, si), _mm256_mul_ps (b, co));
            _mm256_storeu_ps (di + i, _mm256_add_ps (w, i1));
            _mm256_storeu_ps (di + n - i - 7, reversed (_mm256_sub_ps (w, i1)));
        }
        return i;
    }

    // Eight-lane twin of inverseGroupSse2. It must keep the same sequence of roundings as
    // inverseOne, since one group can be finished by eight lanes, four lanes and single steps
    // together.
    __attribute__ ((target ("avx2"))) inline int32_t inverseGroupAvx2 (const float* sr, const float* si, float* d1r, float* d1i,
                                                               float* d2r, float* d2i, const float* cs, int32_t n,
                                                               int32_t half, int32_t i, int32_t end) noexcept
    {
        for (; i + 8 <= end; i += 8)
        {
            const __m256 r = _mm256_loadu_ps (sr + i);
            const __m256 mirrorR = reversed (_mm256_loadu_ps (si - i - 7));
            const __m256 im = _mm256_loadu_ps (si + i);
            const __m256 mirrorI = reversed (_mm256_loadu_ps (si + n - i - 7));
            _mm256_storeu_ps (d1r + i, _mm256_add_ps (r, mirrorR));
            _mm256_storeu_ps (d1i + i, _mm256_sub_ps (im, mirrorI));
            const __m256 co = _mm256_loadu_ps (cs + i);
            const __m256 sn = reversed (_mm256_loadu_ps (cs + half - i - 7));
            const __m256 vr = _mm256_sub_ps (r, mirrorR);
            const __m256 vi = _mm256_add_ps (im, mirrorI);
            _mm256_storeu_ps (d2r + i, _mm256_add_ps (_mm256_mul_ps (vr, co), _mm256_mul_ps (vi, sn)));
            _mm256_storeu_ps (d2i + i, _mm256_sub_ps (_mm256_mul_ps (vi, co), _mm256_mul_ps (vr, sn)));
        }
        return i;
    }

    __attribute__ ((target ("avx2"))) void forwardPassAvx2 (const float* src, float* dst, const float* cs, int32_t n,
                                                           int32_t half, int32_t length) noexcept
    {
        // The wide blocks go first and the narrow ones take what is left. With half = 8 the last
        // group has end = 8: no block of eight fits from i = 1, one block of four does 1 .. 4, and
        // single steps do 5 .. 7.
        VN_FORWARD_PASS (i = forwardGroupAvx2 (s1r, s2r, s1i, s2i, dr, di, cs, n, half, i, end);
                         i = forwardGroupSse2 (s1r, s2r, s1i, s2i, dr, di, cs, n, half, i, end);)
    }

    __attribute__ ((target ("avx2"))) void inversePassAvx2 (const float* src, float* dst, const float* cs, int32_t n,
                                                           int32_t half, int32_t length) noexcept
    {
        VN_INVERSE_PASS (i = inverseGroupAvx2 (sr, si, d1r, d1i, d2r, d2i, cs, n, half, i, end);
                         i = inverseGroupSse2 (sr, si, d1r, d1i, d2r, d2i, cs, n, half, i, end);)
    }

    __attribute__ ((target ("avx2"))) int32_t forwardFirstPassesAvx2 (const float* x, float* out, const int32_t* rev,
                                                                     int32_t e, float sqrtHalf, int32_t r) noexcept
    {
        const __m256 h = _mm256_set1_ps (sqrtHalf);
        // e is a power of two, so from e = 8 (N = 64) this loop takes all groups. For e = 4 it
        // takes none and the four-lane version does the work.
        for (; r + 8 <= e; r += 8)
        {
            const float* xa = x + r;
            const __m256 x0 = _mm256_loadu_ps (xa), x1 = _mm256_loadu_ps (xa + 4 * e), x2 = _mm256_loadu_ps (xa + 2 * e),
                         x3 = _mm256_loadu_ps (xa + 6 * e);
            const __m256 y0 = _mm256_loadu_ps (xa + e), y1 = _mm256_loadu_ps (xa + 5 * e),
                         y2 = _mm256_loadu_ps (xa + 3 * e), y3 = _mm256_loadu_ps (xa + 7 * e);
            const __m256 d1 = _mm256_sub_ps (x0, x1), d3 = _mm256_sub_ps (x2, x3);
            const __m256 s0 = _mm256_add_ps (x0, x1), s2 = _mm256_add_ps (x2, x3);
            const __m256 d0 = _mm256_add_ps (s0, s2), d2 = _mm256_sub_ps (s0, s2);
            const __m256 d5 = _mm256_sub_ps (y0, y1), d7 = _mm256_sub_ps (y2, y3);
            const __m256 t0 = _mm256_add_ps (y0, y1), t2 = _mm256_add_ps (y2, y3);
            const __m256 d4 = _mm256_add_ps (t0, t2), d6 = _mm256_sub_ps (t0, t2);
            const __m256 v = _mm256_mul_ps (_mm256_sub_ps (d5, d7), h);
            const __m256 w = _mm256_mul_ps (_mm256_add_ps (d5, d7), h);
            // The order is that of the output indices 0 .. 7, so after the transposition row j is
            // the complete group for r + j. Reordering the list would permute bins.
            __m256 o[8] = { _mm256_add_ps (d0, d4), _mm256_add_ps (d1, v), d2, _mm256_sub_ps (d1, v),
                            _mm256_sub_ps (d0, d4), _mm256_add_ps (w, d3), d6, _mm256_sub_ps (w, d3) };
            transpose8 (o);
            for (int j = 0; j < 8; ++j)
                _mm256_storeu_ps (out + rev[r + j], o[j]);
        }
        return r;
    }

    __attribute__ ((target ("avx2"))) int32_t inverseLastPassesAvx2 (const float* src, float* x, const int32_t* rev,
                                                                    int32_t e, float sqrtHalf, int32_t r) noexcept
    {
        const __m256 h = _mm256_set1_ps (sqrtHalf), two = _mm256_set1_ps (2.0f);
        for (; r + 8 <= e; r += 8)
        {
            // Row j starts as the whole group of r + j. After transpose8, s[k] holds value k of
            // eight groups, the layout that the names s[0] .. s[7] in inverseLastPassesOne stand
            // for.
            __m256 s[8];
            for (int j = 0; j < 8; ++j)
                s[j] = _mm256_loadu_ps (src + rev[r + j]);
            transpose8 (s);
            const __m256 d0 = _mm256_add_ps (s[0], s[4]), d4 = _mm256_sub_ps (s[0], s[4]);
            const __m256 d2 = _mm256_mul_ps (s[2], two), d6 = _mm256_mul_ps (s[6], two);
            const __m256 d1 = _mm256_add_ps (s[1], s[3]), d3 = _mm256_sub_ps (s[5], s[7]);
            const __m256 vr = _mm256_sub_ps (s[1], s[3]), vi = _mm256_add_ps (s[5], s[7]);
            const __m256 d5 = _mm256_mul_ps (_mm256_add_ps (vr, vi), h), d7 = _mm256_mul_ps (_mm256_sub_ps (vi, vr), h);
            float* xa = x + r;
            const __m256 b0 = _mm256_add_ps (d0, d2), b2 = _mm256_sub_ps (d0, d2);
            const __m256 b1 = _mm256_mul_ps (d1, two), b3 = _mm256_mul_ps (d3, two);
            _mm256_storeu_ps (xa, _mm256_add_ps (b0, b1));
            _mm256_storeu_ps (xa + 4 * e, _mm256_sub_ps (b0, b1));
            _mm256_storeu_ps (xa + 2 * e, _mm256_add_ps (b2, b3));
            _mm256_storeu_ps (xa + 6 * e, _mm256_sub_ps (b2, b3));
            const __m256 c0 = _mm256_add_ps (d4, d6), c2 = _mm256_sub_ps (d4, d6);
            const __m256 c1 = _mm256_mul_ps (d5, two), c3 = _mm256_mul_ps (d7, two);
            _mm256_storeu_ps (xa + e, _mm256_add_ps (c0, c1));
            _mm256_storeu_ps (xa + 5 * e, _mm256_sub_ps (c0, c1));
            _mm256_storeu_ps (xa + 3 * e, _mm256_add_ps (c2, c3));
            _mm256_storeu_ps (xa + 7 * e, _mm256_sub_ps (c2, c3));
        }
        return r;
    }
#endif

    // 2,048 values per block of the blocked passes.
    constexpr int blockBits = 11;
    // At four bytes a float, a block takes 8 KiB in each of the two buffers, 16 KiB together.
    constexpr int32_t blockLength = 1 << blockBits;

    // Runs one pass that merges pairs of groups of n values into groups of 2n, over `length`
    // values. `length` has to be a multiple of 2n, and src and dst must be different memory, since
    // a group is still being read while it is written.
    inline void forwardPass (RealFft::Path path, const float* src, float* dst, const float* cs, int32_t n, int32_t length) noexcept
    {
#if VN_REAL_FFT_X86
        // The return keeps the scalar pass at the end from running as well. The path is taken at
        // its word, with no test of the processor.
        if (path == RealFft::Path::avx2)
            return forwardPassAvx2 (src, dst, cs, n, n >> 1, length);
        if (path == RealFft::Path::sse2)
            return forwardPassSse2 (src, dst, cs, n, n >> 1, length);
#else
        (void) path;
#endif
        forwardPassScalar (src, dst, cs, n, n >> 1, length);
    }

    // The counterpart of forwardPass: splits groups of 2n into two groups of n, with the values
    // doubled.
    inline void inversePass (RealFft::Path path, const float* src, float* dst, const float* cs, int32_t n, int32_t length) noexcept
    {
#if VN_REAL_FFT_X86
        if (path == RealFft::Path::avx2)
            return inversePassAvx2 (src, dst, cs, n, n >> 1, length);
        if (path == RealFft::Path::sse2)
            return inversePassSse2 (src, dst, cs, n, n >> 1, length);
#else
        (void) path;
#endif
        inversePassScalar (src, dst, cs, n, n >> 1, length);
    }
} // namespace

// Gives the widest path this processor can run. forward and inverse do not check the path they
// receive, so Path::avx2 belongs only where this function would return it.
RealFft::Path RealFft::bestPath() noexcept
{
#if VN_REAL_FFT_X86
    return hasAvx2() ? Path::avx2 : Path::sse2;
#else
    return Path::scalar;
#endif
}

// size has to be a power of two of at least 1, because the passes count on length == 1 << bits.
// The logarithm's quotient can land just beside a whole number, such as 2.9999999 for size 8;
// adding 0.5 before floor brings it to 3.
RealFft::RealFft (int32_t size)
    : sqrtHalf ((float) (std::sqrt (2.0) * 0.5)),
      length (size),
      bits ((int32_t) std::floor (std::log ((double) size) / std::log (2.0) + 0.5))
{
    bitReversal.reset (new int32_t[(size_t) length]);
    bitReversal[0] = 0;
    int32_t r = 0;
    for (int32_t i = 1; i < length; ++i)
    {
        // Adds 1 to a counter whose bits are mirrored: the carry starts at the top bit and moves
        // down until a bit turns from 0 to 1. For length 8, r runs through 0, 4, 2, 6, 1, 5, 3, 7.
        int32_t d = length >> 1;
        r ^= d;
        while ((r & d) == 0 && d > 0)
        {
            d >>= 1;
            r ^= d;
        }
        bitReversal[(size_t) i] = r;
    }

    // Up to N = 8 the fused passes and the small cases need no cosines, so the table stays
    // unallocated.
    if (bits > 3)
    {
        const double pi = 4.0 * std::atan (1.0);
        cosines.reset (new float[(size_t) ((1 << (bits - 1)) - 4)]);
        for (int pass = 3; pass < bits; ++pass)
        {
            const int32_t runLength = 1 << (pass - 1);
            // Runs lie end to end, each twice as long as the one before: pass 3 has 4 values at
            // offset 0, pass 4 has 8 at offset 4, pass 5 has 16 at offset 12. N = 32 uses passes 3
            // and 4, which gives (1 << 4) - 4 = 12 values.
            float* run = cosines.get() + runLength - 4;
            for (int32_t i = 0; i < runLength; ++i)
                run[i] = (float) std::cos ((double) i * pi / (double) (2 * runLength));
        }
    }

    // Sizes 1, 2 and 4 are computed directly and have no buffer, so code outside the bits > 2
    // branches must not touch it.
    if (bits > 2)
        buffer.reset (new float[(size_t) length]);
}

RealFft::~RealFft()
{
    buffer.reset();
    cosines.reset();
    bitReversal.reset();
}

// Writes N unscaled values to f and leaves x alone. The two must not overlap: for N = 4, f[1] is
// written before x[1] is last read, and for N = 32 the scalar path fills f[0 .. 7] before it reads
// x[1].
void RealFft::forward (float* f, const float* x, Path path) noexcept
{
    if (bits > 2)
    {
        // The first three passes at once, then passes 3 .. b - 1, alternating between the work
        // buffer and the output so that the last pass lands in the output.
        float* work = buffer.get();
        // bits - 3 passes follow, and each one changes buffers. With N = 16 there is one, so the
        // start is in work and the end in f; with N = 32 there are two, going f, work, f.
        float* dst = ((bits - 3) & 1) != 0 ? work : f;
        const int32_t* rev = bitReversal.get();
        const int32_t e = length >> 3;

        // Group r reads x at r + k N/8 (k = 0 .. 7) and writes 8 values at bitReversal[r].
        int32_t r = 0;
#if VN_REAL_FFT_X86
        if (path == Path::avx2)
            r = forwardFirstPassesAvx2 (x, dst, rev, e, sqrtHalf, r);
        // This also runs for avx2, to take the four groups of N = 32 that are too few for eight
        // lanes.
        if (path != Path::scalar)
            r = forwardFirstPassesSse2 (x, dst, rev, e, sqrtHalf, r);
#endif
        for (; r < e; ++r)
            forwardFirstPassesOne (x, dst + rev[r], r, e, sqrtHalf);

        // From here src is the buffer just filled and dst the other one. These two roles have to
        // hold before each later pass.
        float* src = dst;
        dst = dst == work ? f : work;

        // Passes 3 .. 10 combine groups of at most 2,048 values: they run block by block, so that
        // both buffers' parts of a block stay in the first-level cache for all eight.
        int pass = 3;
        if (bits > blockBits)
        {
            for (int32_t b0 = 0; b0 < length; b0 += blockLength)
            {
                // Local copies, because each block must begin from the same pair of buffers;
                // swapping src and dst themselves would carry one block's state into the next.
                float* s = src;
                float* d = dst;
                for (int p = 3; p < blockBits; ++p)
                {
                    // With blockLength as the length, the last group of a block stops its vector
                    // lanes at half - 1 and so does not read beyond the block, where the neighbour
                    // is at a different pass.
                    forwardPass (path, s + b0, d + b0, cosineRun (p), 1 << p, blockLength);
                    std::swap (s, d);
                }
            }
            pass = blockBits;
            // Eight passes are an even number of swaps, so the data ends where it began and
            // nothing is exchanged. The test keeps src right should blockBits become even.
            if (((blockBits - 3) & 1) != 0)
                std::swap (src, dst);
        }

        // Does the passes that span more than one block. N = 4,096 has just pass 11 left here,
        // while sizes up to 2,048 skipped the blocks and do all their passes from 3 on.
        for (; pass < bits; ++pass)
        {
            forwardPass (path, src, dst, cosineRun (pass), 1 << pass, length);
            std::swap (src, dst);
        }
    }
    else if (bits == 2)
    {
        // For N = 4 the factors are only 1, -1 and a quarter turn, so no products are needed.
        // Input 1, 2, 3, 4 gives s0 = 4, s1 = 6 and f = 10, -2, -2, -2.
        const float s0 = x[0] + x[2];
        const float s1 = x[1] + x[3];
        f[1] = x[0] - x[2];
        f[3] = x[1] - x[3];
        f[2] = s0 - s1;
        f[0] = s0 + s1;
    }
    else if (bits == 1)
    {
        const float x0 = x[0];
        const float x1 = x[1];
        f[0] = x0 + x1;
        f[1] = x0 - x1;
    }
    else
    {
        f[0] = x[0];
    }
}

// Writes N times the signal to x and needs rescale for the original level. f must not overlap x,
// which for some sizes serves as an intermediate buffer from the first pass on.
void RealFft::inverse (const float* f, float* x, Path path) noexcept
{
    if (bits > 2)
    {
        // Passes b - 1 .. 3 backwards, alternating between the output and the work buffer so that
        // the last of them lands in the work buffer; then the last three passes at once, scattered
        // through the bit-reversal table into the output.
        float* work = buffer.get();
        const float* src = f;
        // The parity is chosen so that the last single pass fills work, as the fused step writes x
        // and must not read from it. N = 32 goes f, x, work, x; N = 8 has no single passes, and
        // the fused step reads f directly.
        float* dst = ((bits - 3) & 1) != 0 ? work : x;

        // Passes b - 1 .. 11 over the whole block, then passes 10 .. 3 block by block (see forward).
        int pass = bits - 1;
        // Up to 2,048 values this loop does all the passes down to 3. Above that it stops after
        // pass 11 and leaves pass = 10 for the blocks.
        for (; pass >= 3 && (pass >= blockBits || bits <= blockBits); --pass)
        {
            inversePass (path, src, dst, cosineRun (pass), 1 << pass, length);
            src = dst;
            dst = dst == work ? x : work;
        }
        if (pass >= 3)
        {
            // src is the work buffer or x here (the first pass read the spectrum).
            float* s0 = const_cast<float*> (src);
            // Blocks are independent once the passes above have split the data into groups of
            // 2,048, so each can be taken all the way down to pass 3 before the next is touched.
            for (int32_t b0 = 0; b0 < length; b0 += blockLength)
            {
                float* s = s0;
                float* d = dst;
                for (int p = pass; p >= 3; --p)
                {
                    // The length of one block matters for writes here: a lane at i = half in the
                    // last group would store into the next block's first value, which is still
                    // waiting as input in one of the two buffers.
                    inversePass (path, s + b0, d + b0, cosineRun (p), 1 << p, blockLength);
                    std::swap (s, d);
                }
            }
            // Passes 10 .. 3 are eight, an even number, so the result is back in s0 and src
            // already points at it. An odd count would have left it in dst.
            if (((pass - 2) & 1) != 0)
            {
                src = dst;
                dst = s0;
            }
        }

        // Group r reads 8 values at bitReversal[r] and writes x at r + k N/8 (k = 0 .. 7).
        const int32_t* rev = bitReversal.get();
        const int32_t e = length >> 3;
        int32_t r = 0;
#if VN_REAL_FFT_X86
        if (path == Path::avx2)
            r = inverseLastPassesAvx2 (src, x, rev, e, sqrtHalf, r);
        if (path != Path::scalar)
            r = inverseLastPassesSse2 (src, x, rev, e, sqrtHalf, r);
#endif
        // Finishes the groups the vector versions left, which is all of them on the scalar path or
        // when e is below 4.
        for (; r < e; ++r)
            inverseLastPassesOne (src + rev[r], x, r, e, sqrtHalf);
    }
    else if (bits == 2)
    {
        const float b0 = f[0] + f[2];
        const float b2 = f[0] - f[2];
        // f[1] and f[3] are copied before x is written. With the spectrum 10, -2, -2, -2, b0 = 8
        // and b2 = 12, and x becomes 4, 8, 12, 16: four times the input 1, 2, 3, 4.
        const float f1 = f[1];
        const float f3 = f[3];
        x[0] = f1 * 2.0f + b0;
        x[2] = b0 - f1 * 2.0f;
        x[1] = f3 * 2.0f + b2;
        x[3] = b2 - f3 * 2.0f;
    }
    else if (bits == 1)
    {
        const float f0 = f[0];
        const float f1 = f[1];
        x[0] = f0 + f1;
        x[1] = f0 - f1;
    }
    else
    {
        x[0] = f[0];
    }
}

// Brings the output of inverse back to the level of the original signal, in place, for exactly
// `length` values. Call it once after inverse; the transforms do not call it themselves.
void RealFft::rescale (float* samples) const noexcept
{
    // For a power of two, 1 / N is exact in a float, so the factor itself adds no rounding error.
    // For N = 4 it is 0.25 and turns 4, 8, 12, 16 into 1, 2, 3, 4.
    const float factor = (float) (1.0 / (double) length);
    for (int32_t i = length - 1; i >= 0; --i)
        samples[i] *= factor;
}

} // namespace vn
