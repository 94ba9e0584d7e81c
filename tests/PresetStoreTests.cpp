// The preset store's root and hash paths, and the two hash rules (presets and pictures).
#include "presets/Files.h"
#include "presets/Hashes.h"

#include "core/Base64.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
// Ten bytes are not a multiple of three, so their Base64 text ends in a partial group. The PNG
// test uses them too, as input without a PNG signature.
const unsigned char tenBytes[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };

// A 1 x 1 RGBA PNG (one orange pixel), written out byte for byte.
const unsigned char onePixelPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
    0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x78, 0x53, 0x21, 0xf8,
    0x1f, 0x00, 0x06, 0x3e, 0x02, 0x75, 0xfa, 0xf6, 0xa2, 0x37, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
    0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

TEST (PresetStore, RootIsUnderTheApplicationDataFolder)
{
    // An unset HOME must stop the test here, because building a std::string from a null pointer is
    // undefined.
    const char* home = std::getenv ("HOME");
    ASSERT_NE (home, nullptr);
    const std::string expected = std::string (home) + "/.config/Vantorel/Polyra/4polyra2/presets/";
    EXPECT_EQ (vn::Files().getRootPath().toStdString(), expected);
    // Never the real home: the test environment points HOME at a temporary folder.
    EXPECT_EQ (expected.rfind (vn::test::useTemporaryHome(), 0), 0u);
    // This holds only while nothing run earlier has created the store under the same home.
    EXPECT_FALSE (juce::File (expected).exists()) << "computing the root creates no folder";
}

TEST (PresetStore, EveryEditionSharesOneStore)
{
    // The first three identities must map to one folder chain, so they see the same presets. The
    // last one shows that the mapping still separates a different product. Each chain is relative
    // and ends in a slash.
    const std::pair<const char*, const char*> cases[] = {
        { "Polyra2", "Vantorel/Polyra/4polyra2/presets/" },
        { "Polyra2QX", "Vantorel/Polyra/4polyra2/presets/" },
        { "Polyra2RZ", "Vantorel/Polyra/4polyra2/presets/" },
        { "TandrelQX", "Vantorel/Tandrel/4tandrel2/presets/" },
    };
    for (const auto& [identity, folders] : cases)
        EXPECT_EQ (vn::Files::storeFoldersFor (identity), folders) << identity;
}

TEST (PresetStore, PathOfAHash)
{
    const vn::Files files;
    const auto root = files.getRootPath();
    // The first two digits become two nested folders and the file keeps the full hash: "3f25..."
    // ends up in 3/f/ under its whole name plus ".dat". The root already ends in a slash.
    EXPECT_EQ (files.getPathForHash ("01ffffffffffffffffffffffffffffff"),
               root + "0/1/01ffffffffffffffffffffffffffffff.dat");
    EXPECT_EQ (files.getPathForHash ("3f2504e04f8911d39a0c0305e82c3301"),
               root + "3/f/3f2504e04f8911d39a0c0305e82c3301.dat");
}

TEST (PresetStore, HostileHashesNameNoFile)
{
    const vn::Files files;
    // Length alone cannot refuse all of these: 16 digits, a slash and 15 digits make 32
    // characters, as many as a real hash.
    const char* hostile[] = {
        "../x",
        "/etc",
        "/etc/passwd",
        "",
        "0123456789abcdef0123456789abcde",   // 31 digits
        "0123456789abcdef0123456789abcdef0", // 33 digits
        "0123456789ABCDEF0123456789ABCDEF",  // upper case
        "0123456789abcdef0123456789abcdeg",
        "../../../../../../../../tmp/xxxxx",
        "..0123456789abcdef0123456789abcd",
        "0123456789abcdef/123456789abcdef",
        "0123456789abcdef 123456789abcdef",
        "None",
        "0.",
    };
    // The quotes keep the empty entry and the one with a blank readable in a failure message.
    for (const auto* hash : hostile)
        EXPECT_EQ (files.getPathForHash (hash), "") << '"' << hash << '"';

    // Non-ASCII characters of the same length in characters are not hex digits either.
    EXPECT_EQ (files.getPathForHash (juce::String::fromUTF8 ("0123456789abcdef0123456789abcdé")), "");
    // The text is 30 hex digits and an é, which takes two bytes in UTF-8. That makes 32 bytes, so
    // a check that counted bytes would find the full length.
    EXPECT_FALSE (vn::isValidHash (juce::String::fromUTF8 ("0123456789abcdef0123456789abcdé")));
    EXPECT_TRUE (vn::isValidHash ("0123456789abcdef0123456789abcdef"));
}

TEST (PresetHashes, PresetHashOfFixedBytes)
{
    // No "=" padding is written: 80 bits in groups of six need 14 characters.
    EXPECT_EQ (vn::encodeBase64 (tenBytes, sizeof (tenBytes)), "AAECAwQFBgcICQ");
    EXPECT_EQ (vn::presetHash (tenBytes, (int) sizeof (tenBytes)), "efb1fdf42b3d06a1b270a78bba47d5c4");
    // A null pointer with size zero is valid input and gives the MD5 of no bytes.
    EXPECT_EQ (vn::presetHash (nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST (PresetHashes, PictureHashUsesJuceMemoryBlockText)
{
    // JUCE writes the byte count, a dot, then six bits per character, lowest bits first, with "."
    // standing for 0. Bytes 0 and 1 give "." and then "D" (value 4), because the low bits of the
    // second byte land above the two bits left from the first.
    EXPECT_EQ (juce::MemoryBlock (tenBytes, sizeof (tenBytes)).toBase64Encoding(), "10..Df.CPPAFb.BI.");
    EXPECT_EQ (vn::pictureHash (tenBytes, sizeof (tenBytes)), "f1daf9c00d41a27248caeef02fdee957");

    EXPECT_EQ (juce::MemoryBlock (onePixelPng, sizeof (onePixelPng)).toBase64Encoding(),
               "70.IBkSG0fBZn....PCIgDQRA...D....P.HX....vGUPbh....MjDQAQEdZOFdSEB9e.fA9HPc5aun2.....PRE4DQtJDXBB");
    EXPECT_EQ (vn::pictureHash (onePixelPng, sizeof (onePixelPng)), "316983a6342bc07a030684199efd3877");
    // The same bytes saved as a preset get the other rule's hash.
    EXPECT_EQ (vn::presetHash (onePixelPng, (int) sizeof (onePixelPng)), "6130f4149612a03c35ae5a36ce767eb3");
    // The count and its dot are written even for an empty block.
    EXPECT_EQ (juce::MemoryBlock().toBase64Encoding(), "0.");
}

TEST (PresetHashes, Md5OfUtf8Text)
{
    EXPECT_EQ (vn::md5Hex (""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ (vn::md5Hex (juce::String::fromUTF8 ("é")), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    // In UTF-8, é and è differ only in their second byte. A lossy conversion that replaced both
    // with one substitute would make these two digests equal.
    EXPECT_EQ (vn::md5Hex (juce::String::fromUTF8 ("è")), "0a35e149dbbb2d10d744bf675c7744b1");
    EXPECT_EQ (vn::md5Hex (juce::String::fromUTF8 ("Grüße, 音")), "604a8be3c9e7e146d88f035ebdbcfc96");

    const auto digest = vn::md5Digest (juce::String::fromUTF8 ("é"));
    // The checks below need the 16 raw bytes, not their hex text. Group size 0 prints the hex
    // without spaces, and 128 bits make 22 unpadded Base64 characters.
    ASSERT_EQ (digest.getSize(), 16u);
    EXPECT_EQ (juce::String::toHexString (digest.getData(), (int) digest.getSize(), 0), "66ddcd97cfdeabb2f6fb8a999b4bc76f");
    EXPECT_EQ (vn::encodeBase64 (digest.getData(), digest.getSize()).length(), 22);
}

TEST (PresetHashes, AnyChangedByteGivesANewHash)
{
    // The block starts zero-filled, and "Name" then occupies offsets 4 to 7.
    juce::MemoryBlock record (11180, true);
    record.copyFrom ("Name", 4, 4);
    const auto h = vn::presetHash (record.getData(), (int) record.getSize());
    // Equal content in another buffer must give the same hash.
    juce::MemoryBlock copy (record);
    EXPECT_EQ (vn::presetHash (copy.getData(), (int) copy.getSize()), h);
    // These are the first byte, the "a" inside "Name" and the last byte, so a hash that skipped
    // either end would be caught.
    for (size_t at : { (size_t) 0, (size_t) 5, (size_t) 11179 })
    {
        juce::MemoryBlock changed (record);
        static_cast<char*> (changed.getData())[at] ^= 1;
        EXPECT_NE (vn::presetHash (changed.getData(), (int) changed.getSize()), h) << at;
    }
    // The result must also pass the check that getPathForHash input has to meet.
    EXPECT_TRUE (vn::isValidHash (h));
}
} // namespace

#include "presets/PngCheck.h"

namespace
{
TEST (PngCheck, OnlyCompletePngsPass)
{
    // The size must be exact, since the cuts below are prefixes of this same array.
    EXPECT_TRUE (vn::isDecodablePng (onePixelPng, sizeof (onePixelPng)));
    EXPECT_FALSE (vn::isDecodablePng (nullptr, 0));
    EXPECT_FALSE (vn::isDecodablePng (tenBytes, sizeof (tenBytes)));
    // The signature alone, a cut-off file and a damaged pixel stream must not pass (nor crash).
    for (const size_t cut : { (size_t) 8, (size_t) 33, (size_t) 50 })
        EXPECT_FALSE (vn::isDecodablePng (onePixelPng, cut)) << cut;
    unsigned char damaged[sizeof (onePixelPng)];
    std::memcpy (damaged, onePixelPng, sizeof (damaged));
    // Offset 45 is the fifth data byte of the IDAT chunk, which starts its data at 41. Flipping it
    // leaves the signature, chunk lengths and total size intact, so only a check that reads the
    // chunk's content can notice.
    damaged[45] ^= 0xff;
    EXPECT_FALSE (vn::isDecodablePng (damaged, sizeof (damaged)));
}
} // namespace
