/*
 * Converts between raw bytes and unpadded base64url text. Both directions work on groups of three
 * bytes and four characters, then treat a shorter last group separately. The decoder takes its
 * digit values from base64CharValue, which uses range tests instead of a table.
 */
#include "core/Base64.h"

namespace vn
{
namespace
{
const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
} // namespace

juce::String encodeBase64 (const void* data, std::size_t length)
{
    const auto* b = static_cast<const unsigned char*> (data);
    std::string out;
    out.reserve ((length * 4 + 2) / 3);

    std::size_t i = 0;
    for (; i + 3 <= length; i += 3)
    {
        out += alphabet[b[i] >> 2];
        out += alphabet[((b[i] & 3) << 4) + (b[i + 1] >> 4)];
        out += alphabet[((b[i + 1] << 2) & 63) | (b[i + 2] >> 6)];
        out += alphabet[b[i + 2] & 63];
    }
    // One left-over byte gives two characters and two give three; the unused low bits of the last
    // character are zero.
    if (length - i == 1)
    {
        out += alphabet[b[i] >> 2];
        out += alphabet[(b[i] & 3) << 4];
    }
    else if (length - i == 2)
    {
        out += alphabet[b[i] >> 2];
        out += alphabet[((b[i] & 3) << 4) + (b[i + 1] >> 4)];
        out += alphabet[(b[i + 1] & 15) << 2];
    }
    return juce::String (out);
}

int base64CharValue (unsigned char c) noexcept
{
    // The tests run from high character codes to low, so each one relies on those before it: 'a'
    // (97) gives 26, 'A' (65) gives 0, '0' (48) gives 52.
    if (c >= 'a')
        return c - 71;
    if (c == '_')
        return 63;
    if (c >= 'A')
        return c - 65;
    if (c < '0')
        return 62;
    return c + 4;
}

std::string decodeBase64 (const juce::String& text)
{
    const std::string in = text.toStdString();
    std::string out;
    out.reserve (in.size() * 3 / 4);

    auto value = [&in] (std::size_t k) { return base64CharValue (static_cast<unsigned char> (in[k])); };
    const std::size_t n = in.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const int c0 = value (i), c1 = value (i + 1), c2 = value (i + 2), c3 = value (i + 3);
        // "TWFu" has the values 19, 22, 5, 46, which pack into 77, 97, 110, the bytes of "Man".
        out += static_cast<char> (((c0 << 2) | ((c1 >> 4) & 3)) & 0xff);
        out += static_cast<char> (((c1 << 4) | ((c2 >> 2) & 15)) & 0xff);
        out += static_cast<char> (((c2 << 6) + c3) & 0xff);
    }
    const std::size_t rest = n - i;
    if (rest >= 2)
    {
        const int c0 = value (i), c1 = value (i + 1);
        out += static_cast<char> (((c0 << 2) | ((c1 >> 4) & 3)) & 0xff);
        if (rest == 3)
        {
            const int c2 = value (i + 2);
            out += static_cast<char> (((c1 << 4) | ((c2 >> 2) & 15)) & 0xff);
        }
    }
    return out;
}
} // namespace vn
