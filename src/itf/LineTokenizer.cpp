/*
 * Splits a line at blanks and tabs and records each token as a start and a length into the
 * tokenizer's own copy. setLine() fills both vectors in step, so one index serves both. isNull()
 * and get() then answer from them without scanning again.
 */
#include "itf/LineTokenizer.h"

#include "basics/bxex.h"

LineTokenizer::~LineTokenizer() = default;

void LineTokenizer::setLine(std::string_view line) {
    line_.assign(line.data(), line.size());
    starts_.clear();
    lengths_.clear();

    const char undefinedMark = codes_.undefined;
    const int n = static_cast<int>(line_.size());
    int i = 0;
    for (;;) {
        while (i < n && (line_[i] == ' ' || line_[i] == '\t')) ++i;
        if (i == n) return;
        starts_.push_back(i);
        if (line_[i] == undefinedMark) {
            // The mark counts only as a token's first character; whatever follows it directly
            // is the next token.
            lengths_.push_back(-1);
            // "OBJE @ 12" gives starts 0, 5, 7 and lengths 4, -1, 2; "@12" gives an undefined
            // token followed by "12", while "a@b" stays one token.
            ++i;
            continue;
        }
        const int begin = i;
        while (i < n && line_[i] != ' ' && line_[i] != '\t') ++i;
        lengths_.push_back(i - begin);
    }
}

bool LineTokenizer::isNull(int index) const {
    return index < 0 || index >= size() || lengths_[index] < 0;
}

std::string LineTokenizer::nullValueMessage(int index) {
    return "Wert " + std::to_string(index) + " ist NULL";
}

std::string_view LineTokenizer::get(int index) const {
    if (isNull(index))
        throw EXili("EXili", 7, nullValueMessage(index), "LineTokenizer", "get", __LINE__,
                    "interlis/itfParser");
    return std::string_view(line_).substr(starts_[index], lengths_[index]);
}
