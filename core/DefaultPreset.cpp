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
    return juce::MemoryBlock (static_cast<const char*> (document.getData()) + 4, Document::programSize);
}
} // namespace vn
