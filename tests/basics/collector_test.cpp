#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interlis/yyerr.h"

namespace {
struct Recorder : yyerrSubscriber {
    std::vector<std::string> seen;
    std::string tag;
    std::vector<std::string>* shared = nullptr;
    void message(std::string text) override {
        seen.push_back(text);
        if (shared) shared->push_back(tag + text);
    }
};
}  // namespace

TEST(Collector, ErrorsCountAndInfosDoNotEvenWithoutSubscribers) {
    yyerr& c = yyerr::instance();
    c.clear();
    c.info("note");
    EXPECT_EQ(c.count(), 0);
    c.error("bad");
    c.error("worse");
    EXPECT_EQ(c.count(), 2);
    Recorder r;
    c.subscribe(r);
    c.clear();
    EXPECT_EQ(c.count(), 0);
    c.info("still subscribed");
    c.unsubscribe(r);
    EXPECT_EQ(r.seen, std::vector<std::string>{"still subscribed"});
    EXPECT_EQ(&yyerr::instance(), &c);
}

TEST(Collector, SubscribersInOrderTwiceSubscribedTwiceDelivered) {
    yyerr& c = yyerr::instance();
    std::vector<std::string> order;
    Recorder a, b, stranger;
    a.tag = "a:";
    b.tag = "b:";
    a.shared = b.shared = &order;
    c.subscribe(a);
    c.subscribe(b);
    c.subscribe(a);
    c.error("x");
    c.unsubscribe(a);         // removes the first of a's two entries
    c.unsubscribe(stranger);  // not in the list: nothing changes
    c.info("y");
    c.unsubscribe(a);
    c.unsubscribe(b);
    c.info("z");
    EXPECT_EQ(order, (std::vector<std::string>{"a:x", "b:x", "a:x", "b:y", "a:y"}));
    c.clear();
}
