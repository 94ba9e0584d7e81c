/*
 * Keeps a command's pairs in a sorted map and reads them by key or by position, giving empty text
 * for a key or position that is not there.
 */
#include "presets/QueueRow.h"

#include <iterator>

namespace vn
{
QueueRow::QueueRow() = default;

QueueRow::QueueRow (const juce::String& key1_, const juce::String& value1_) : key1 (key1_), value1 (value1_) {}

QueueRow::~QueueRow() = default;

void QueueRow::setParam (const juce::String& key, const juce::String& value)
{
    if (key.isNotEmpty())
        params[key] = value;
}

juce::String QueueRow::getParam (const juce::String& key) const
{
    const auto it = params.find (key);
    return it != params.end() ? it->second : juce::String();
}

bool QueueRow::hasParam (const juce::String& key) const
{
    return params.find (key) != params.end();
}

juce::String QueueRow::getParamKey (int index) const
{
    if (index < 0 || index >= (int) params.size())
        return {};
    // std::next steps through the map from its start, and positions shift as keys arrive: with "a"
    // and "c" stored, index 1 is "c" until "b" is added.
    return std::next (params.begin(), index)->first;
}

juce::String QueueRow::getParamValue (int index) const
{
    if (index < 0 || index >= (int) params.size())
        return {};
    return std::next (params.begin(), index)->second;
}
} // namespace vn
