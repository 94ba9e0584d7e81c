#pragma once

#include <juce_core/juce_core.h>

namespace vn
{
// One catalogue row of the preset database (table presets_4), in its column order.
class Preset
{
public:
    // The empty preset: lookups that find no row give this value.
    Preset();

    // The twelve column values in order; the community rating in stars. A parent hash of
    // "None" (an old marker for "no parent") is stored as the empty text.
    Preset (const juce::String& hash, const juce::String& parentHash, const juce::String& name,
            const juce::String& author, const juce::String& createdOn, int communityTag, int userTag,
            float communityRating, int userRating, bool verified, int version, bool isPrivate);

    virtual ~Preset();

    Preset (const Preset&) = default;
    Preset& operator= (const Preset&) = default;

    // A record from the twelve column texts of one presets_4 row (SQL NULL given as the empty text).
    static Preset fromRow (const juce::StringArray& columns);

    // A preset not yet shared: saved here without an author, or kept private.
    bool isLocal() const;

    juce::String hash;
    juce::String parentHash;
    juce::String name;
    juce::String author;
    juce::String createdOn;     // "%Y-%m-%d"
    int communityTag = 0;       // tag index 0..10
    int userTag = 0;            // tag index 0..10, 0 = the user chose none
    float communityRating = 0;  // stars; the column holds hundredths
    int userRating = 0;         // stars; 0 = not rated, negative = hidden
    bool verified = false;
    int version = 0;            // program record version of the preset file
    bool isPrivate = false;
};

constexpr int numTags = 11;

// Tag vocabulary: display names and stored keys of the indices 0..10 ("Untagged" / "untagged"
// for any other index).
juce::String tagDisplayName (int tagIndex);
juce::String tagKey (int tagIndex);
// The index whose stored key equals the text exactly; 0 for any other text.
int tagIndexFromKey (const juce::String& key);

// Values that the browser's filter menus map to (menu ids count from 1).
juce::String tagFilterPattern (int tagMenuId);
juce::String ratingFilterValue (int ratingMenuId);
juce::String communityRatingFilterValue (int ratingMenuId);

// Stored flags are the texts "1" and "0"; only "1" reads as true.
juce::String boolToString (bool value);
bool stringToBool (const juce::String& text);

// A decimal integer with an optional sign and leading digits; anything else gives 0.
int parseDecimalInt (const juce::String& text);
} // namespace vn
