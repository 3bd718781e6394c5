// Splits one logical line of a transfer file into its values. One tokenizer serves a whole
// read: its buffers keep their storage from line to line, so splitting does not allocate once
// they have grown to the longest line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "itf/ItfCodes.h"

class LineTokenizer {
public:
    LineTokenizer() = default;
    virtual ~LineTokenizer();

    // Copies the line and splits it, replacing the tokens of the line before.
    void setLine(std::string_view line);
    // The text of token `index` (0 is the line code), valid until the next setLine. Throws
    // EXili 7 for the undefined value (the model's UNDEFINED mark, "@" by default) and for an index
    // the line does not reach.
    std::string_view get(int index) const;
    // The message of get() for an empty value.
    static std::string nullValueMessage(int index);
    // Whether token `index` is undefined; an index the line does not reach counts as undefined.
    bool isNull(int index) const;
    // The number of tokens of the current line.
    int size() const { return static_cast<int>(starts_.size()); }

    // The marks of the model; they hold from the next setLine on.
    void setCodes(const ItfCodes& codes) { codes_ = codes; }
    const ItfCodes& codes() const { return codes_; }

private:
    ItfCodes codes_;

    std::string line_;
    std::vector<int> starts_;
    std::vector<int> lengths_;  // -1 marks the undefined value
};
