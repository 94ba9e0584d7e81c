#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace vn
{
// Reads the catalogue text of a "get_db" reply (already unescaped) into the rows of the two
// tables that are stored, presets_tmp and users_tmp. Lines end at LF, CR LF or CR, fields at
// every "#". A line whose second field begins with "table:" is the header of table T, its
// fields from the third on naming the columns of the data lines after it; a data line is taken
// when it has exactly one field per column and its header is of "presets" or "users".
//
// A conforming service never lets a line break or "#" into a field, so a second header of a
// stored table, or a stored table without its header, means a broken or planted text: such a
// catalogue is refused whole.
class CatalogueReader
{
public:
    enum class Result { read, stopped, refused };

    // One stored table's values, row after row in the table's column order; the empty text for
    // a column its header lacks. They point into the text given to read.
    struct Rows
    {
        int columnsPerRow = 0;
        std::vector<std::string_view> values;

        int size() const noexcept { return columnsPerRow > 0 ? (int) (values.size() / (std::size_t) columnsPerRow) : 0; }
        std::string_view value (int row, int column) const { return values[(std::size_t) (row * columnsPerRow + column)]; }
    };

    // keepGoing (i, m) is asked before line i of m; false stops the reading. The text must
    // outlive the rows.
    Result read (const char* text, std::size_t size, const std::function<bool (int line, int lines)>& keepGoing = {});

    const Rows& presetRows() const noexcept { return presets; }
    const Rows& userRows() const noexcept { return users; }

    // The stored columns, in insert order.
    static const char* const presetColumns[12];
    static const char* const userColumns[7];
    // The insert of one row into presets_tmp or users_tmp, its values as parameters.
    static juce::String insertStatement (bool presetTable);

private:
    Rows presets, users;
};
} // namespace vn
