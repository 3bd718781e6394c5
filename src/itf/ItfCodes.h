// The three marks a transfer file writes in place of what a value cannot hold: a blank inside a
// text, an undefined value, and the end of a line that goes on in a "CONT" line. The model's
// CODE section chooses them; a file whose model keeps DEFAULT uses "_", "@" and "\".
#pragma once

#include <string>
#include <string_view>

class TransferDef;

struct ItfCodes {
    char blank = '_';
    char undefined = '@';
    char continuation = '\\';

    // The marks of a model's CODE section. A code that cannot stand in a transfer line (a control
    // character, a value past one byte, the blank for UNDEFINED or CONTINUE) keeps its default
    // and gets a protocol line; BLANK = 32 means that texts hold no blank mark.
    static ItfCodes of(const TransferDef& model);

    // `text` with every blank mark turned into a blank; a view of `text` itself when it holds
    // none (the usual case), else of `buffer`.
    std::string_view decodeBlanks(std::string_view text, std::string& buffer) const;

    bool operator==(const ItfCodes&) const = default;
};
