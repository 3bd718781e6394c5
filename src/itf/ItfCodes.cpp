/*
 * Turns the numeric codes of a model's CODE section into the marks used for a transfer file. of()
 * starts from the defaults and lets pick() replace each one whose code usable() accepts.
 * decodeBlanks() then applies the blank mark to a text, copying it only when something must
 * change.
 */
#include "itf/ItfCodes.h"

#include "basics/qmxstr.h"
#include "interlis/iliDatDef.h"
#include "interlis/yyerr.h"

namespace {

// A mark is one printable byte of code page 1252; the blank is allowed for BLANK only, where it
// says that blanks need no mark.
bool usable(std::int32_t code, bool blankAllowed) {
    if (code == 0x20) return blankAllowed;
    return code > 0x20 && code <= 0xFF && code != 0x7F;
}

char pick(std::int32_t code, char fallback, const char* keyword, const TransferDef& model,
          bool blankAllowed) {
    // Going through unsigned char keeps the byte for codes above 127: 0xE4 becomes the char with
    // that bit pattern, negative where char is signed.
    if (usable(code, blankAllowed)) return static_cast<char>(static_cast<unsigned char>(code));
    const std::string& name = model.datenmodell ? model.datenmodell->name : model.name;
    yyerr::instance().error(
        "Modell <" + name + ">: Code " + keyword + " = " + STRcnv::toString(code) +
        " ist kein Zeichen einer Transferdatei; es gilt <" + std::string(1, fallback) + ">");
    return fallback;
}

}  // namespace

ItfCodes ItfCodes::of(const TransferDef& model) {
    ItfCodes codes;
    if (!model.kodierung) return codes;
    const Kodierung& k = *model.kodierung;
    // Each member still holds its default when it is passed as fallback, so a refused code leaves
    // it as it was.
    codes.blank = pick(k.blankCode, codes.blank, "BLANK", model, true);
    codes.undefined = pick(k.undefinedCode, codes.undefined, "UNDEFINED", model, false);
    codes.continuation = pick(k.continueCode, codes.continuation, "CONTINUE", model, false);
    return codes;
}

std::string_view ItfCodes::decodeBlanks(std::string_view text, std::string& buffer) const {
    if (blank == ' ' || text.find(blank) == std::string_view::npos) return text;
    buffer.assign(text.data(), text.size());
    for (char& c : buffer)
        if (c == blank) c = ' ';
    return buffer;
}
