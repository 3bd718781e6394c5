// Code page 1252 is the text of the whole system; these convert at its edges (terminal, Qt,
// database engines).
#pragma once

#include <string>
#include <string_view>

std::string cp1252ToUtf8(std::string_view text);
// Appends the UTF-8 form of text to out; for hot paths that reuse one buffer.
void appendCp1252AsUtf8(std::string& out, std::string_view text);
// Characters without a place in code page 1252 (and broken UTF-8 bytes) become "?".
std::string utf8ToCp1252(std::string_view text);
// True when every byte is below 0x80, so both encodings agree.
bool isAscii(std::string_view text);
// The text with the ASCII letters A to Z in lower case; every other byte stays.
std::string asciiLower(std::string_view text);

// Paths are code page 1252 inside the system like every text; the file system takes UTF-8.
std::string osPath(std::string_view cp1252Path);
