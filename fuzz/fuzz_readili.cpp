// libFuzzer driver: the model lexer and parser on arbitrary bytes.
#include "entries/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzentry::readModel(data, size);
    return 0;
}
