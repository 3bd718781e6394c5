#include <sstream>
#include <string>

#include "FuzzEntries.h"
#include "basics/bxex.h"
#include "interlis/yyerr.h"
#include "itf/BasicTransfer.h"
#include "itf/LineTokenizer.h"
#include "itf/TransferInterface.h"

namespace fuzzentry {
namespace {

// Takes every value the reader hands over, the way a writer would, so that the tokenizer's
// results are touched in full.
class Consumer : public BasicTransferInterface {
public:
    void beginModell(const std::string& name) override { touch(name); }
    void beginThema(const std::string& name) override { touch(name); }
    void beginTabelle(const std::string& name) override { touch(name); }
    void doObjekt(LineTokenizer& line) override { touch(line); }
    void beginLinie(LineTokenizer& line) override { touch(line); }
    void doLinienPunkt(LineTokenizer& line) override { touch(line); }
    void doBogenPunkt(LineTokenizer& line) override { touch(line); }
    void doPeri(LineTokenizer& line) override { touch(line); }
    void doBeschreibung(const std::string& text) override { touch(text); }
    void doModellTransfer(const std::string& text) override { touch(text); }
    void doModellName(const std::string& name) override { touch(name); }
    LineAnswer editLine(const std::string& message, std::string& line) override {
        touch(message);
        touch(line);
        // Skip the first few one by one, then all the rest, so both answers are exercised.
        return ++wrongLines_ > 3 ? LineAnswer::SkipAlways : LineAnswer::Skip;
    }

    unsigned sum = 0;

private:
    void touch(const std::string& text) {
        for (char c : text) sum += static_cast<unsigned char>(c);
    }
    void touch(LineTokenizer& line) {
        for (int i = 0; i < line.size(); ++i) {
            if (line.isNull(i)) continue;
            for (char c : line.get(i)) sum += static_cast<unsigned char>(c);
        }
    }
    int wrongLines_ = 0;
};

}  // namespace

void readTransfer(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Consumer consumer;
    BasicTransfer reader(&consumer);
    try {
        reader.start(in);
    } catch (const EXroot&) {
        // A refused transfer is a sound outcome; anything else that escapes is a fault.
    }
    (void)reader.position();
    (void)reader.lineNumber();
    yyerr::instance().clear();
}

}  // namespace fuzzentry
