#pragma once

#include "controls/Control.h"

#include <memory>

namespace vn
{
class Files;

/*  One profile picture (80 x 80), read from the preset store by its hash; the default picture
    for the empty hash and for a store file that is missing or no readable image (the hash is
    kept all the same).
*/
class ProfileImage : public Control
{
public:
    explicit ProfileImage (ControlEditor* owner);
    ~ProfileImage() override;

    void setImageHash (const juce::String& hash);
    juce::String getImageHash() const { return imageHash; }
    const juce::Image& getPicture() const noexcept { return picture; }
    bool showsDefaultPicture() const noexcept { return isDefault; }

    void paint (juce::Graphics& g) override;

    // The picture of a store file's bytes: a file with a PNG signature must decode cleanly
    // first (JUCE's reader cannot survive damaged PNG data); null image when none.
    static juce::Image loadPicture (const juce::MemoryBlock& bytes);

private:
    juce::Image picture;
    juce::String imageHash;
    std::unique_ptr<Files> files;
    bool isDefault = true;
};
} // namespace vn
