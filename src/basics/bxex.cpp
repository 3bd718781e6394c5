/*
 * Builds the failure record and picks the words shown for an exception. EXroot copies the C
 * strings it is given, so a failure does not depend on the buffers of the place that threw it.
 * Both what() and failureText reach the text of a Failure through the virtual getMessage.
 */
#include "basics/bxex.h"

#include <new>
#include <stdexcept>

namespace {
// A null pointer becomes an empty string: building a std::string from null is undefined, and the
// optional texts default to null.
std::string copyText(const char* text) { return text ? std::string(text) : std::string(); }
}  // namespace

Failure::~Failure() = default;

// The pointer leads into the string getMessage refers to, so an override must return a string that
// outlives the call, not a temporary.
const char* Failure::what() const noexcept { return getMessage().c_str(); }

EXroot::EXroot(const char* exName_, int number_, const std::string& message_,
               const char* className_, const char* methodName_, int line_, const char* file_,
               const char* optText1_, std::int32_t optValue_, const char* optText2_,
               const char* optText3_)
    : exName(copyText(exName_)),
      number(number_),
      message(message_),
      className(copyText(className_)),
      methodName(copyText(methodName_)),
      line(line_),
      file(copyText(file_)),
      optText1(copyText(optText1_)),
      optValue(optValue_),
      optText2(copyText(optText2_)),
      optText3(copyText(optText3_)) {}

EXroot::~EXroot() = default;

const std::string& EXroot::getMessage() const { return message; }

EXkolvari::~EXkolvari() = default;
EXattrkonvert::~EXattrkonvert() = default;
EXassoc::~EXassoc() = default;
EXili::~EXili() = default;

std::string failureText(const std::exception& e) {
    if (auto* failure = dynamic_cast<const Failure*>(&e)) return failure->getMessage();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "zu wenig Arbeitsspeicher";
    if (dynamic_cast<const std::length_error*>(&e))
        return "ein Wert ist zu gro\xDF f\xFCr den Arbeitsspeicher";
    return std::string("interner Fehler (") + e.what() + ")";
}
