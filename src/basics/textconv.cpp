/*
 * Converts between code page 1252 and UTF-8. codePoint and cp1252Byte are the two directions of
 * one mapping over kHigh, so text taken to UTF-8 and back returns unchanged. The way from UTF-8
 * can lose characters but does not fail: what is broken or has no place becomes "?". osPath
 * applies the same conversion to file names.
 */
#include "basics/textconv.h"

#include <cstdint>

namespace {
// Code points of 0x80..0x9F in code page 1252; 0 marks the five unassigned bytes, which are
// passed through as the C1 control of the same number.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Only 0x80 to 0x9F need the table: 0x80 becomes U+20AC, while 0x81 has no entry and stays U+0081.
// Elsewhere byte and code point are equal.
std::uint32_t codePoint(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) {
        std::uint16_t mapped = kHigh[byte - 0x80];
        return mapped ? mapped : byte;
    }
    return byte;
}

// Writes at most three bytes, enough for code points up to 0xFFFF, and codePoint yields none above
// that. U+20AC becomes E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int cp1252Byte(std::uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        // The second test takes a control code back to its unassigned byte, so U+0081 gives 0x81.
        // U+0080 finds no match and gives -1, because that byte belongs to U+20AC.
        if (kHigh[i] == cp || (kHigh[i] == 0 && cp == 0x80u + i)) return 0x80 + i;
    }
    return -1;
}
}  // namespace

bool isAscii(std::string_view text) {
    // The bytes are read as unsigned char; as a signed char, a byte from 0x80 up would be negative
    // and pass the test.
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

void appendCp1252AsUtf8(std::string& out, std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            appendUtf8(out, codePoint(c));
    }
}

std::string cp1252ToUtf8(std::string_view text) {
    std::string out;
    // An estimate that leaves room for some longer characters; the string still grows if it is too
    // small.
    out.reserve(text.size() + text.size() / 8);
    appendCp1252AsUtf8(out, text);
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte tells how many bytes follow: 0xC3 one, 0xE2 two, 0xF0 three. A stray
        // continuation byte gives -1 and counts as broken.
        int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        std::uint32_t cp = extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + static_cast<size_t>(k) >= text.size()) {
                ok = false;
                break;
            }
            unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: C3 BC starts with 3 and becomes 0xFC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            // Only the lead byte is skipped, so the bytes after it are read afresh: E2 followed by
            // "A" gives "?A".
            out.push_back('?');
            ++i;
            continue;
        }
        int byte = cp1252Byte(cp);
        // A well-formed character without a place is consumed whole and leaves a single "?".
        out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string osPath(std::string_view cp1252Path) {
    if (isAscii(cp1252Path)) return std::string(cp1252Path);
    return cp1252ToUtf8(cp1252Path);
}
