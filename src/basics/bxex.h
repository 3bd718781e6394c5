// The exception family of the whole system. Every failure is one of these, carrying the same
// eleven-value record; only the message is ever shown to the user.
#pragma once

#include <cstdint>
#include <string>

class EXroot {
public:
    EXroot(const char* exName, int number, const std::string& message, const char* className,
           const char* methodName, int line, const char* file, const char* optText1 = nullptr,
           std::int32_t optValue = 0, const char* optText2 = nullptr,
           const char* optText3 = nullptr);
    virtual ~EXroot();
    EXroot(const EXroot&) = default;
    EXroot& operator=(const EXroot&) = default;

    virtual const std::string& getMessage() const;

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
