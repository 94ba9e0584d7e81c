/*
 * Cuts a catalogue text into lines and fields without copying it and sorts the data lines into
 * rows for two tables, presets and users. A header line selects the current table and maps its
 * columns by name onto the stored order; the data lines after it are then read through that
 * mapping. The rows are views into the caller's text. They are filled as reading goes on, so after
 * a stopped or refused result they may hold part of a catalogue.
 */
#include "presets/CatalogueReader.h"

namespace vn
{
// insertStatement numbers its parameters in this order and read stores its values in it, so a
// change of order moves both together.
const char* const CatalogueReader::presetColumns[12] = { "hash", "parent_hash", "name", "author", "created_on",
                                                         "community_tag", "user_tag", "community_rating",
                                                         "user_rating", "verified", "version", "private" };
const char* const CatalogueReader::userColumns[7] = { "name", "teaser", "image_hash", "website",
                                                      "soundcloud", "facebook", "twitter" };

namespace
{
// The lines of the text: "a\nb" gives two, "a\n" gives "a" and an empty one, "" none.
std::vector<std::string_view> splitLines (const char* text, std::size_t size)
{
    std::vector<std::string_view> lines;
    if (size == 0)
        return lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < size; ++i)
    {
        if (text[i] != '\n' && text[i] != '\r')
            continue;
        lines.emplace_back (text + start, i - start);
        // CR LF counts as one break: in "a\r\nb" the LF is stepped over, otherwise an empty line
        // would appear between "a" and "b".
        if (text[i] == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    lines.emplace_back (text + start, size - start);
    return lines;
}

// Every "#" ends a field; empty fields count; an empty line has none.
void splitFields (std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    if (line.empty())
        return;
    std::size_t start = 0;
    for (;;)
    {
        // "a##b#" gives "a", "", "b" and "": the text after the last "#" is a field even when
        // empty.
        const auto end = line.find ('#', start);
        if (end == std::string_view::npos)
        {
            fields.push_back (line.substr (start));
            return;
        }
        fields.push_back (line.substr (start, end - start));
        start = end + 1;
    }
}
} // namespace

juce::String CatalogueReader::insertStatement (bool presetTable)
{
    juce::StringArray names, marks;
    if (presetTable)
        for (auto* c : presetColumns)
            names.add (c);
    else
        for (auto* c : userColumns)
            names.add (c);
    for (int i = 0; i < names.size(); ++i)
        marks.add ("?");
    return juce::String ("INSERT INTO ") + (presetTable ? "presets_tmp" : "users_tmp") + "(" + names.joinIntoString (", ")
           + ") VALUES(" + marks.joinIntoString (",") + ");";
}

CatalogueReader::Result CatalogueReader::read (const char* text, std::size_t size,
                                               const std::function<bool (int, int)>& keepGoing)
{
    // Starting from fresh rows drops the views into an earlier text when the reader is used again.
    presets = { (int) std::size (presetColumns), {} };
    users = { (int) std::size (userColumns), {} };

    const auto lines = splitLines (text, size);
    const int m = (int) lines.size();
    std::vector<std::string_view> fields;
    Rows* current = nullptr;
    std::vector<int> positions;  // of each stored column among the header's columns, or -1
    std::size_t columnCount = 0;
    bool seenPresets = false, seenUsers = false;

    for (int i = 0; i < m; ++i)
    {
        if (keepGoing && ! keepGoing (i, m))
            return Result::stopped;
        splitFields (lines[(std::size_t) i], fields);
        if (fields.empty())
            continue;

        constexpr std::string_view mark ("table:");
        if (fields.size() >= 2 && fields[1].substr (0, mark.size()) == mark)
        {
            const auto table = fields[1].substr (mark.size());
            current = nullptr;
            // The two leading fields are not columns: "x#table:users#name#teaser" has 4 fields and
            // so 2 columns, and its data lines need exactly 2 fields.
            columnCount = fields.size() - 2;
            const bool isPresets = table == "presets", isUsers = table == "users";
            if (! isPresets && ! isUsers)
                continue;  // a table that is not stored: its rows are skipped
            auto& seen = isPresets ? seenPresets : seenUsers;
            if (seen)
                return Result::refused;
            seen = true;
            current = isPresets ? &presets : &users;
            positions.clear();
            const auto* const* names = isPresets ? presetColumns : userColumns;
            for (int c = 0; c < current->columnsPerRow; ++c)
            {
                // The first header column of that name wins; -1 marks a stored column the header
                // lacks.
                int position = -1;
                for (std::size_t h = 2; h < fields.size() && position < 0; ++h)
                    if (fields[h] == names[c])
                        position = (int) h - 2;
                positions.push_back (position);
            }
            continue;
        }

        // Lines before the first header, under a table that is not stored, or with another number
        // of fields are passed over without failing the reading.
        if (current == nullptr || fields.size() != columnCount)
            continue;
        // Values are appended for each stored column, even a missing one, which keeps the row
        // length at columnsPerRow.
        for (auto position : positions)
            current->values.push_back (position >= 0 ? fields[(std::size_t) position] : std::string_view());
    }
    return seenPresets && seenUsers ? Result::read : Result::refused;
}
} // namespace vn
