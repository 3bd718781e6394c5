/*
 * Builds and throws the exceptions behind the model classes' checks: fail throws EXassoc, failIli
 * throws EXili, both with kSource as the source. alreadyAttached and notAttached only word the
 * message, choose number 3 or 4 and go through fail.
 */
#include "interlis/iliAssoc.h"

#include "basics/bxex.h"

namespace ili_assoc {

namespace {
constexpr const char* kSource = "interlis/iliDatDef";
}

void fail(int number, const std::string& message, const char* className, const char* methodName,
          int line) {
    throw EXassoc("EXassoc", number, message, className, methodName, line, kSource);
}

void failIli(int number, const std::string& message, const char* className, const char* methodName,
             int line) {
    throw EXili("EXili", number, message, className, methodName, line, kSource);
}

void alreadyAttached(const char* role, const char* className, const char* methodName, int line) {
    // fail does not return, which is how this function keeps its own [[noreturn]] promise.
    fail(3, std::string("schon ein <") + role + "> verbunden", className, methodName, line);
}

void notAttached(const char* role, const char* className, const char* methodName, int line) {
    fail(4, std::string("kein <") + role + "> verbunden", className, methodName, line);
}

}  // namespace ili_assoc
