// The process-wide message collector. Every problem and progress note of a conversion is
// reported here; errors are counted, and every message goes to every subscriber.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class yyerrSubscriber {
public:
    virtual ~yyerrSubscriber();
    virtual void message(std::string text) = 0;
};

class yyerr {
public:
    static yyerr& instance();
    virtual ~yyerr();

    void error(const std::string& text);
    void info(const std::string& text);
    std::int32_t count() const { return count_; }
    void clear() { count_ = 0; }
    void subscribe(yyerrSubscriber& subscriber);
    void unsubscribe(yyerrSubscriber& subscriber);

private:
    yyerr() = default;
    void deliver(const std::string& text);

    std::vector<yyerrSubscriber*> subscribers_;
    std::int32_t count_ = 0;
};
