/*
 * Converts between the texts kept in the preset table and the typed fields of a preset, and maps
 * filter menu ids to the values compared in SQL. The two tag tables run in parallel: an index
 * means the same tag in both, and entry 0 also stands for any unknown key or index. The
 * conversions report no errors; unusable text becomes 0, false or untagged.
 */
#include "presets/Preset.h"

#include <cstdint>
#include <limits>

namespace vn
{
namespace
{
const char* const tagNames[numTags] = { "Untagged", "Bass", "Lead", "Keys", "Synth", "Pad",
                                        "FX", "Drums", "Bassline", "Synthline", "Drumloop" };
const char* const tagKeys[numTags] = { "untagged", "bass", "lead", "keys", "synth", "pad",
                                       "fx", "drums", "bassline", "synthline", "drumloop" };

juce::String parentWithoutNone (const juce::String& parentHash)
{
    return parentHash == "None" ? juce::String() : parentHash;
}
} // namespace

Preset::Preset() = default;

Preset::Preset (const juce::String& hash_, const juce::String& parentHash_, const juce::String& name_,
                const juce::String& author_, const juce::String& createdOn_, int communityTag_, int userTag_,
                float communityRating_, int userRating_, bool verified_, int version_, bool isPrivate_)
    : hash (hash_),
      parentHash (parentWithoutNone (parentHash_)),
      name (name_),
      author (author_),
      createdOn (createdOn_),
      communityTag (communityTag_),
      userTag (userTag_),
      communityRating (communityRating_),
      userRating (userRating_),
      verified (verified_),
      version (version_),
      isPrivate (isPrivate_)
{
}

Preset::~Preset() = default;

Preset Preset::fromRow (const juce::StringArray& columns)
{
    // A row with too few columns reads as if the rest were empty, giving zero ratings, tag 0 and
    // false flags.
    auto column = [&columns] (int i) { return i < columns.size() ? columns[i] : juce::String(); };

    // The community rating column holds hundredths of a star, so the text 450 becomes 4.5.
    return Preset (column (0), column (1), column (2), column (3), column (4),
                   tagIndexFromKey (column (5)), tagIndexFromKey (column (6)),
                   (float) (column (7).getDoubleValue() / 100.0),
                   parseDecimalInt (column (8)), stringToBool (column (9)),
                   parseDecimalInt (column (10)), stringToBool (column (11)));
}

bool Preset::isLocal() const
{
    // An empty preset counts as local too, because its author is empty.
    return author.isEmpty() || isPrivate;
}

juce::String tagDisplayName (int tagIndex)
{
    return tagIndex >= 0 && tagIndex < numTags ? tagNames[tagIndex] : tagNames[0];
}

juce::String tagKey (int tagIndex)
{
    return tagIndex >= 0 && tagIndex < numTags ? tagKeys[tagIndex] : tagKeys[0];
}

int tagIndexFromKey (const juce::String& key)
{
    for (int i = 0; i < numTags; ++i)
        if (key == tagKeys[i])
            return i;
    return 0;
}

juce::String tagFilterPattern (int tagMenuId)
{
    // Id 1 stands for all tags; as a LIKE pattern, percent signs match any text.
    if (tagMenuId == 1)
        return "%%";
    // Ids 2 to 12 map to indices 0 to 10, so id 3 gives the key bass.
    if (tagMenuId >= 2 && tagMenuId < 2 + numTags)
        return tagKeys[tagMenuId - 2];
    return {};
}

juce::String ratingFilterValue (int ratingMenuId)
{
    // Ids 3 to 8 mean at least 1 to 6 stars: id 5 gives 3.
    return ratingMenuId >= 3 && ratingMenuId <= 8 ? juce::String (ratingMenuId - 2) : juce::String ("0");
}

juce::String communityRatingFilterValue (int ratingMenuId)
{
    // The same threshold in the community column's hundredths: id 5 gives 300.
    return ratingMenuId >= 3 && ratingMenuId <= 8 ? juce::String ((ratingMenuId - 2) * 100) : juce::String ("0");
}

juce::String boolToString (bool value)
{
    return value ? "1" : "0";
}

bool stringToBool (const juce::String& text)
{
    return text == "1";
}

int parseDecimalInt (const juce::String& text)
{
    auto p = text.getCharPointer();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        value = value * 10 + (*p - '0');
        // Clamping at each digit keeps a long number from overflowing. The cap is one above the
        // largest int, so that -2147483648 still comes out exactly, while +2147483648 is cut to
        // 2147483647 below.
        if (value > (std::int64_t) std::numeric_limits<int>::max() + 1)
            value = (std::int64_t) std::numeric_limits<int>::max() + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return (int) value;
}
} // namespace vn
