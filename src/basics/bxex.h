// The failures of the whole system. Every failure is a Failure: the model, transfer and
// conversion failures (the EXroot family, carrying the same eleven-value record) and the
// engine's (engine::EngineError). Only the message is ever shown to the user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

// The longest text of a message shown for a failure, and of a trace line; longer ones are cut.
constexpr std::size_t kMaxMessageText = 510;

// The one failure type: a run catches it once, whatever layer failed. Its message is code page
// 1252; what() gives the same text.
class Failure : public std::exception {
public:
    ~Failure() override;
    virtual const std::string& getMessage() const = 0;
    const char* what() const noexcept override;
};

// The German words for a failure: a Failure's own message; for the standard library's failures,
// which speak English, what went wrong in German (its own text only as a detail).
std::string failureText(const std::exception& e);

class EXroot : public Failure {
public:
    EXroot(const char* exName, int number, const std::string& message, const char* className,
           const char* methodName, int line, const char* file, const char* optText1 = nullptr,
           std::int32_t optValue = 0, const char* optText2 = nullptr,
           const char* optText3 = nullptr);
    ~EXroot() override;
    EXroot(const EXroot&) = default;
    EXroot& operator=(const EXroot&) = default;

    const std::string& getMessage() const override;

    std::string exName;
    int number;
    std::string message;
    std::string className;
    std::string methodName;
    int line;
    std::string file;
    std::string optText1;
    std::int32_t optValue;
    std::string optText2;
    std::string optText3;
};

#define KOLVARI_EXCEPTION_CLASS(Name, Base) \
    class Name : public Base {              \
    public:                                 \
        using Base::Base;                   \
        ~Name() override;                   \
    };

KOLVARI_EXCEPTION_CLASS(EXkolvari, EXroot)
KOLVARI_EXCEPTION_CLASS(EXattrkonvert, EXkolvari)
KOLVARI_EXCEPTION_CLASS(EXassoc, EXroot)
KOLVARI_EXCEPTION_CLASS(EXili, EXroot)

#undef KOLVARI_EXCEPTION_CLASS
