// Collects what the readers report to the message collector during one test.
#pragma once

#include <string>
#include <vector>

#include "interlis/yyerr.h"

class MessageLog : public yyerrSubscriber {
public:
    MessageLog() {
        yyerr::instance().clear();
        yyerr::instance().subscribe(*this);
    }
    ~MessageLog() override { yyerr::instance().unsubscribe(*this); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    void message(std::string text) override { messages.push_back(std::move(text)); }
    int errors() const { return yyerr::instance().count(); }

    std::vector<std::string> messages;
};
