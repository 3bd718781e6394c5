// libFuzzer driver: the transfer file scanner, tokenizer and structure reader on arbitrary bytes.
#include "entries/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzentry::readTransfer(data, size);
    return 0;
}
