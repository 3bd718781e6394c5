// Helpers for the model reader's tests: model texts written to temporary files, the messages
// that reach the collector, and a factory that counts what it creates.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "basics/bxex.h"
#include "interlis/iliDatDef.h"
#include "interlis/parse.h"
#include "interlis/yyerr.h"

namespace ilitest {

// A model text in a file of its own, removed again with the object.
class TempModel {
public:
    explicit TempModel(const std::string& text);
    ~TempModel();
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Collects every message the collector passes on while it exists.
class CollectedMessages : public yyerrSubscriber {
public:
    CollectedMessages();
    ~CollectedMessages() override;
    void message(std::string text) override { messages.push_back(std::move(text)); }
    std::vector<std::string> messages;
};

std::string dataFile(const std::string& name);

std::unique_ptr<TransferDef> readText(const std::string& text,
                                      DatenDefinitionFactory* factory = nullptr);

// A complete model around the parts of one topic P of model M in transfer T.
std::string inTopic(const std::string& topicParts);
// A complete model with `modelDomains` as the model's DOMAIN section before topic P.
std::string withDomains(const std::string& transferDomains, const std::string& modelDomains,
                        const std::string& topicParts);

extern const char* const kSmallestModel;

// Runs `action`, which must throw E, and returns what it threw.
template <class E>
E thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e;
    }
    throw std::runtime_error("expected exception was not thrown");
}

// Creates every model object as a subclass that counts how many are alive, and records the
// order of the creation calls.
class CountingFactory : public DatenDefinitionFactory {
public:
    static int live;
    std::vector<std::string> calls;
    std::map<std::string, int> created;

#define KV_COUNTING(Class) std::unique_ptr<Class> create##Class() override;
    KV_MODEL_CLASSES(KV_COUNTING)
#undef KV_COUNTING
};

}  // namespace ilitest

// The dynamic type of an object that an expression yields; taking it through a parameter keeps
// the expression's calls out of typeid, where they would be evaluated behind the reader's back.
template <class T>
const std::type_info& dynamicType(const T& object) {
    return typeid(object);
}

// Hands a part made with new to its owner, as the reader hands the factory's objects.
template <class T>
std::unique_ptr<T> adopt(T* part) {
    return std::unique_ptr<T>(part);
}

// The parts an owner holds, as plain pointers to compare.
template <class T>
std::vector<T*> raw(const std::vector<std::unique_ptr<T>>& parts) {
    std::vector<T*> pointers;
    for (const auto& part : parts) pointers.push_back(part.get());
    return pointers;
}
