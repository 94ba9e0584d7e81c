/*
 * Pins down an unpadded Base64 whose last two characters are - and _, first by fixed pairs and
 * edge inputs, then by random round trips.
 */
#include "core/Base64.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// Appending one at a time keeps zero bytes, which a C string would end at.
std::string bytes (std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char> (v);
    return s;
}

struct Vector
{
    std::string data;
    const char* text;
};

TEST (Base64, KnownVectors)
{
    // 0xff splits into 111111 and 110000, that is 63 and 48, hence "_w".
    const Vector vectors[] = {
        { "", "" },
        { "abc", "YWJj" },
        { bytes ({ 0xff }), "_w" },
        { bytes ({ 0xfb, 0xff }), "-_8" },
        { "any carnal pleas", "YW55IGNhcm5hbCBwbGVhcw" },
        { bytes ({ 0, 0, 0 }), "AAAA" },
    };
    for (const auto& v : vectors)
    {
        EXPECT_EQ (vn::encodeBase64 (v.data.data(), v.data.size()), juce::String (v.text)) << v.text;
        EXPECT_EQ (vn::decodeBase64 (v.text), v.data) << v.text;
    }
}

TEST (Base64, DecoderIgnoresALoneTrailingCharacterAndDoesNotTreatPaddingSpecially)
{
    EXPECT_EQ (vn::decodeBase64 ("Y"), "");
    // The fifth character carries only six bits, too few for another byte.
    EXPECT_EQ (vn::decodeBase64 ("YWJjY"), "abc");
    EXPECT_EQ (vn::base64CharValue ('='), 65);
    EXPECT_NE (vn::decodeBase64 ("YQ=="), "a");
}

TEST (Base64, CharacterValuesCoverTheAlphabet)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (vn::base64CharValue (static_cast<unsigned char> (alphabet[static_cast<std::size_t> (i)])), i);
}

TEST (Base64, RoundTripsRandomBytesOfEveryLengthUpTo300)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 random (1234);
    for (std::size_t length = 0; length <= 300; ++length)
    {
        std::string data (length, '\0');
        for (auto& c : data)
            c = static_cast<char> (random() & 0xff);
        const auto text = vn::encodeBase64 (data.data(), data.size());
        // This is 4n/3 rounded up: 1 byte gives 2 characters, 2 give 3, 3 give 4.
        EXPECT_EQ (static_cast<std::size_t> (text.length()), (4 * length + 2) / 3);
        EXPECT_FALSE (text.containsChar ('='));
        EXPECT_EQ (vn::decodeBase64 (text), data);
    }
}
} // namespace
