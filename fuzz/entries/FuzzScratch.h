// A private folder for the files a fuzz entry has to write, one per process, made on first use
// and emptied again after each input.
#pragma once

#include <string>

namespace fuzzentry {

// The folder (with no trailing slash); it lives until the process ends.
const std::string& scratchFolder();
// Writes `size` bytes to `name` in the folder and returns the full path.
std::string writeScratch(const std::string& name, const void* data, std::size_t size);
// Removes every file in the folder whose name starts with `prefix`.
void removeScratch(const std::string& prefix);

}  // namespace fuzzentry
