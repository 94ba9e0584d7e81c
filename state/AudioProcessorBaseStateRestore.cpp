// The processor's restore of a state chunk that the host saved with its project.
#include "core/AudioProcessorBase.h"

#include "core/Document.h"
#include "core/EventIds.h"

namespace vn
{
void AudioProcessorBase::setStateInformation (const void* data, int sizeInBytes)
{
    // The document converter reads nothing past sizeInBytes and refuses chunks of unknown or
    // newer versions and chunks shorter than their version needs (including those too short to
    // hold a version); on refusal the document is left as it was.
    const bool loaded = data != nullptr && sizeInBytes > 0
                        && document->loadDocument (data, static_cast<std::size_t> (sizeInBytes));
    if (! loaded)
    {
        postStatusText ("Unable to load bank. It has been saved with a newer version of the software.");
        return;
    }

    setCurrentProgram (getCurrentProgram());
    postStringEvent (eventids::presetLoaded, {});
}
} // namespace vn
