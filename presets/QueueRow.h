#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <map>

namespace vn
{
// One pending command for the web service: the command, its target and up to seven further
// key/value pairs, kept in ascending key order (the order in which they fill the table's columns).
class QueueRow
{
public:
    QueueRow();
    QueueRow (const juce::String& key1, const juce::String& value1);
    virtual ~QueueRow();

    QueueRow (const QueueRow&) = default;
    QueueRow& operator= (const QueueRow&) = default;

    const juce::String& getKey1() const { return key1; }
    void setKey1 (const juce::String& text) { key1 = text; }
    const juce::String& getValue1() const { return value1; }
    void setValue1 (const juce::String& text) { value1 = text; }

    bool isCommand (const juce::String& name) const { return key1 == name; }

    // Stores the pair (replacing the value of an existing key); an empty key is ignored.
    void setParam (const juce::String& key, const juce::String& value);
    juce::String getParam (const juce::String& key) const;
    bool hasParam (const juce::String& key) const;

    // Key or value of the index-th pair in ascending key order; empty past the end.
    juce::String getParamKey (int index) const;
    juce::String getParamValue (int index) const;
    int getNumParams() const { return (int) params.size(); }

    // The table row this was read from (-1 when it was not read from the table), so that the
    // uploader removes exactly the row it sent.
    std::int64_t getRowId() const { return rowId; }
    void setRowId (std::int64_t id) { rowId = id; }
    // That row's 16 column texts as stored, which need not be in the form the pairs give back
    // (keys out of order, a key twice, a value under an empty key).
    const juce::StringArray& getStoredColumns() const { return storedColumns; }
    void setStoredColumns (const juce::StringArray& columns) { storedColumns = columns; }

private:
    juce::String key1;
    juce::String value1;
    std::map<juce::String, juce::String> params;
    std::int64_t rowId = -1;
    juce::StringArray storedColumns;
};
} // namespace vn
