/*
 * Rebuilds the bytes of the default preset from the built-in document by converting it to the
 * current version and cutting out its program record.
 */
#include "core/DefaultPreset.h"

#include "core/Document.h"
#include "core/DocumentConverter.h"
#include "core/Resources.h"

namespace vn
{
juce::MemoryBlock DefaultPreset::fileBytes()
{
    const auto builtIn = resources::find (Document::defaultDocumentResource);
    juce::MemoryBlock document (Document::stateSize, true);
    DocumentConverter converter;
    if (builtIn.isEmpty() || ! converter.convertDocument (builtIn.data, builtIn.size, document.getData()))
        return {};
    // The record starts after the document's own four-byte version number.
    juce::MemoryBlock record (static_cast<const char*> (document.getData()) + 4, Document::programSize);
    Document::writeName (static_cast<std::uint8_t*> (record.getData()) + Document::nameOffset, Document::nameSize, {});
    return record;
}
} // namespace vn
