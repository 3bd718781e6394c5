// Table names of the schema must fit the engine's limit; long ones lose vowels first, then
// characters from their middle.
#pragma once

#include <string>

std::string shortenName(const std::string& name, int maxLength);
