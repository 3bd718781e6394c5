// libFuzzer driver: a whole conversion of arbitrary bytes into an in-memory database.
#include "entries/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzentry::convert(data, size);
    return 0;
}
