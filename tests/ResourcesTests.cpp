// Code inside the library must see the built-in resources in every test program, whatever the
// test itself looks up (a link order that resolves the lookup to the empty set hides them).
#include "core/Document.h"
#include "core/DefaultPreset.h"

#include <gtest/gtest.h>

TEST (Resources, LibraryCodeFindsTheBuiltInDocuments)
{
    vn::Document document;
    const auto bytes = vn::DefaultPreset::fileBytes();
    EXPECT_EQ (bytes.getSize(), 11180u);
    juce::MemoryBlock program;
    document.setProgramName (0, {});
    document.copyProgramTo (program, 0);
    EXPECT_EQ (program, bytes);
}
