/*
 * Passes each libFuzzer input to FuzzCollection as a pointer and size.
 */
#include "Harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Folion::Fuzzing::FuzzCollection({data, size});
    return 0;
}
