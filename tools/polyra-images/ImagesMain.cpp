// Draws the built-in pictures (knob strips, menus, switches, buttons, page backgrounds) and writes
// them as PNG files. The drawing depends on nothing but the given fonts, so the output is the
// same on every run.
//
//     polyra-images REGULAR.ttf BOLD.ttf OUTPUT-FOLDER NAME.png...

#include "ImagePainters.h"

#include <cstdio>

namespace
{
juce::Typeface::Ptr loadFace (const char* path, juce::MemoryBlock& bytes)
{
    if (! juce::File (juce::String (path)).loadFileAsData (bytes) || bytes.getSize() == 0)
        return {};
    return juce::Typeface::createSystemTypefaceFor (bytes.getData(), bytes.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        std::fprintf (stderr, "usage: polyra-images REGULAR.ttf BOLD.ttf OUTPUT-FOLDER NAME.png...\n");
        return 2;
    }
    juce::MemoryBlock regularData, boldData;
    const auto face = loadFace (argv[1], regularData), boldFace = loadFace (argv[2], boldData);
    if (face == nullptr || boldFace == nullptr)
    {
        std::fprintf (stderr, "polyra-images: cannot read the fonts\n");
        return 1;
    }
    const juce::File folder { juce::String (argv[3]) };
    folder.createDirectory();

    const auto recipes = vn::images::allImages (face, boldFace, boldData);
    for (int i = 4; i < argc; ++i)
    {
        const juce::String name (argv[i]);
        const vn::images::ImageRecipe* found = nullptr;
        for (const auto& recipe : recipes)
            if (name == recipe.name)
                found = &recipe;
        if (found == nullptr)
        {
            std::fprintf (stderr, "polyra-images: no picture named %s\n", argv[i]);
            return 1;
        }
        const auto image = vn::images::render (*found);
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::fprintf (stderr, "polyra-images: cannot write %s\n", file.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    return 0;
}
