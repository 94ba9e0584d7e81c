// polyra-factory: builds the factory archive (presets.db, preset files and the author's profile
// picture at their store paths) from the readable preset sources in resources/factory.
//
//   polyra-factory --sources DIR --out FILE [--default-document FILE]
#include "FactoryArchive.h"

#include <iostream>

// Collects the paths, lets buildArchive do the work in memory and writes the result last, so a
// failed build leaves an existing archive alone. The exit code is 2 for wrong usage and 1 for a
// failed step.
int main (int argc, char** argv)
{
    juce::File sources, out, defaultDocumentFile;
    // Options come in pairs, and the condition keeps argv[i + 1] within the array.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        // A relative path is taken from the working directory; an absolute one stays as it is.
        const juce::File value (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i + 1]));
        if (option == "--sources")
            sources = value;
        else if (option == "--out")
            out = value;
        else if (option == "--default-document")
            defaultDocumentFile = value;
        else
        {
            std::cerr << "unknown option " << option << "\n";
            return 2;
        }
    }
    if (sources == juce::File() || out == juce::File())
    {
        std::cerr << "usage: polyra-factory --sources DIR --out FILE [--default-document FILE]\n";
        return 2;
    }

    // Stays empty without the option, which buildArchive accepts unless a source is marked as
    // default. A file that is named but unreadable is an error.
    juce::MemoryBlock defaultDocument;
    if (defaultDocumentFile != juce::File() && ! defaultDocumentFile.loadFileAsData (defaultDocument))
    {
        std::cerr << "cannot read " << defaultDocumentFile.getFullPathName() << "\n";
        return 1;
    }

    juce::MemoryBlock archive;
    juce::String summary;
    if (const auto error = vn::factory::buildArchive (sources, defaultDocument, archive, summary); error.isNotEmpty())
    {
        std::cerr << "polyra-factory: " << error << "\n";
        return 1;
    }

    out.getParentDirectory().createDirectory();
    // JUCE writes to a temporary file and then swaps it in, so its folder must exist first.
    if (! out.replaceWithData (archive.getData(), archive.getSize()))
    {
        std::cerr << "cannot write " << out.getFullPathName() << "\n";
        return 1;
    }
    std::cout << "wrote " << out.getFileName() << ": " << summary << ", " << (int) archive.getSize() << " bytes\n";
    return 0;
}
