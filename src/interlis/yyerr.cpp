/*
 * Passes each message to the subscribers in the order they subscribed, before error or info
 * returns; of the two, only error raises the count.
 */
#include "interlis/yyerr.h"

#include <algorithm>

yyerrSubscriber::~yyerrSubscriber() = default;

yyerr& yyerr::instance() {
    static yyerr* collector = new yyerr();  // lives until the process ends
    return *collector;
}

yyerr::~yyerr() = default;

void yyerr::deliver(const std::string& text) {
    for (yyerrSubscriber* subscriber : subscribers_) subscriber->message(text);
}

void yyerr::error(const std::string& text) {
    ++count_;
    deliver(text);
}

void yyerr::info(const std::string& text) { deliver(text); }

void yyerr::subscribe(yyerrSubscriber& subscriber) { subscribers_.push_back(&subscriber); }

void yyerr::unsubscribe(yyerrSubscriber& subscriber) {
    auto it = std::find(subscribers_.begin(), subscribers_.end(), &subscriber);
    // Removes one entry per call, so a subscriber added twice still gets messages once; an unknown
    // one is ignored.
    if (it != subscribers_.end()) subscribers_.erase(it);
}
