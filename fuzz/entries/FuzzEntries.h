// The entry functions of the fuzzers. Each takes one input as raw bytes, runs it through the
// real readers and writers and returns normally whatever the input holds; a crash, a hang or a
// sanitizer report is a fault. The libFuzzer drivers call them, and so does the suite, which
// replays every kept regression input through the very same functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzentry {

// The bytes as a model file, read by readili with the default factory.
void readModel(const std::uint8_t* data, std::size_t size);
// The bytes as a transfer file, read by the scanner and the structure reader; every value of
// every line is taken from the tokenizer, and misplaced lines are skipped.
void readTransfer(const std::uint8_t* data, std::size_t size);
// The bytes as a transfer file, converted in full (mapping, database transfer, schema, indexes)
// into an in-memory SQLite database with a small fixed model that the file may name ("M").
void convert(const std::uint8_t* data, std::size_t size);

}  // namespace fuzzentry
