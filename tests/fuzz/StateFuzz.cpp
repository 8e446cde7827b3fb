// Arbitrary bytes as a saved state.
#include "StateHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return statefuzz::run(data, size);
}
