/*
 * Gives tests a running JUCE GUI and the means to judge what components paint. A global test
 * environment, registered during static initialisation, holds the GUI open around all the tests. A
 * component is painted into a software image, which can then be hashed, or compared pixel by pixel
 * with a stored PNG. A failed comparison leaves the actual image on disk for inspection.
 */
#include "support/GuiTestSupport.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vn::test
{
namespace
{
// JUCE's GUI lives from before the first test to after the last, and ends before the program's
// exit handlers run (JUCE's own shutdown lists are statics that exit destroys).
class JuceGuiEnvironment : public testing::Environment
{
public:
    void SetUp() override { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { gui.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};

// GoogleTest takes ownership of the environment, so nothing here deletes it. The registration has
// to happen before the tests start, which static initialisation ensures.
testing::Environment* const juceGuiEnvironment = testing::AddGlobalTestEnvironment (new JuceGuiEnvironment);
} // namespace

void useJuceGui()
{
    // Checked in debug builds only; it fails when called before the environment's SetUp.
    jassert (juce::MessageManager::getInstanceWithoutCreating() != nullptr);
    juce::ignoreUnused (juceGuiEnvironment);
}

juce::Image builtInImage (const char* name)
{
    const auto blob = resources::find (name);
    if (blob.isEmpty())
        return {};
    return juce::ImageFileFormat::loadFrom (blob.data, blob.size);
}

juce::String pixelHash (const juce::Image& image)
{
    juce::MemoryOutputStream bytes;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            bytes.writeInt (static_cast<int> (data.getPixelColour (x, y).getARGB()));
    return juce::MD5 (bytes.getMemoryBlock()).toHexString();
}

juce::Image snapshot (juce::Component& component, juce::Colour background)
{
    // The software image type keeps the drawing off the platform's native renderer. The true
    // passed to paintEntireComponent below ignores the component's own alpha level.
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

namespace
{
double luminance (juce::Colour c)
{
    auto channel = [] (juce::uint8 v)
    {
        const double s = v / 255.0;
        // Undoes the sRGB curve: channel values up to 10 (10/255 is about 0.0392) take the linear
        // part, 11 and above the power part.
        return s <= 0.03928 ? s / 12.92 : std::pow ((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
}
} // namespace

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const double la = luminance (a), lb = luminance (b);
    // The lighter colour goes on top, so the argument order does not matter. White and black give
    // 1.05 / 0.05 = 21, equal colours give 1. Alpha plays no part.
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

int countDifferentPixels (const juce::Image& a, const juce::Image& b, int tolerance)
{
    if (a.getBounds() != b.getBounds())
        return juce::jmax (a.getWidth() * a.getHeight(), b.getWidth() * b.getHeight());
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            // The tolerance is inclusive: with 2, a channel at 100 against 102 passes and 103
            // counts. A pixel counts once however many channels differ.
            if (std::abs (p.getRed() - q.getRed()) > tolerance || std::abs (p.getGreen() - q.getGreen()) > tolerance
                || std::abs (p.getBlue() - q.getBlue()) > tolerance || std::abs (p.getAlpha() - q.getAlpha()) > tolerance)
                ++count;
        }
    return count;
}

bool matchesReferenceImage (const juce::Image& actual, const juce::String& name, int tolerance, juce::String& message)
{
    const auto reference = juce::File (POLYRA_SOURCE_DIR).getChildFile ("tests/data").getChildFile (name);
    const auto expected = juce::ImageFileFormat::loadFrom (reference);
    // The -1 keeps a missing or unreadable reference from passing as zero differences.
    const int differing = expected.isValid() ? countDifferentPixels (actual, expected, tolerance) : -1;
    if (differing == 0)
        return true;

    auto writePng = [&] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        // A FileOutputStream appends to an existing file, so the old image has to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (actual, out);
    };
    const auto actualFile = juce::File (POLYRA_BINARY_DIR).getChildFile ("test-snapshots").getChildFile (name);
    writePng (actualFile);
    // Even when the reference is rewritten this call returns false; only a later run compares
    // against the new image.
    if (juce::SystemStats::getEnvironmentVariable ("POLYRA_UPDATE_SNAPSHOTS", {}) == "1")
        writePng (reference);
    message = (expected.isValid() ? juce::String (differing) + " pixels differ from " : "no reference image ")
              + reference.getFullPathName() + "; actual written to " + actualFile.getFullPathName();
    return false;
}
} // namespace vn::test
