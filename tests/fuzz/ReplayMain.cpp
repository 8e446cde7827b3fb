// Runs a fuzzer's inputs once each, without libFuzzer: for compilers that have none and
// to replay a corpus or a crash. Arguments are files or directories of inputs.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    juce::Array<juce::File> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const juce::File f = juce::File::getCurrentWorkingDirectory().getChildFile(argv[i]);
        if (f.isDirectory())
            inputs.addArray(f.findChildFiles(juce::File::findFiles, false));
        else
            inputs.add(f);
    }
    inputs.sort();
    int count = 0;
    for (const auto& f : inputs)
    {
        juce::MemoryBlock data;
        if (!f.loadFileAsData(data))
        {
            std::fprintf(stderr, "cannot read %s\n", f.getFullPathName().toRawUTF8());
            return 1;
        }
        std::fprintf(stderr, "%s\n", f.getFileName().toRawUTF8());
        LLVMFuzzerTestOneInput(static_cast<const uint8_t*>(data.getData()), data.getSize());
        ++count;
    }
    std::fprintf(stderr, "replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
