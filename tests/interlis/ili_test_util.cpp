/*
 * Turns short model texts into parsed structures and records what the reader does on the way.
 * inTopic and withDomains wrap fragments into a complete model; readText puts a text into a
 * temporary file, has it read by path and removes the file when it returns. Message collectors
 * stay subscribed to the one yyerr instance for exactly as long as they exist. The counting
 * factory keeps its call records per instance but its live count in a static, so a test has to
 * reset that count before measuring.
 */
#include "ili_test_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace ilitest {

TempModel::TempModel(const std::string& text) {
    const char* dir = std::getenv("TMPDIR");
    std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/kvmodelXXXXXX";
    // Creates the file and replaces the six X in the string itself, so the path is only known
    // afterwards.
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    path_ = pattern;
    std::size_t done = 0;
    while (done < text.size()) {
        // write() may take fewer bytes than offered; the next round goes on after those already
        // written.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

TempModel::~TempModel() { std::remove(path_.c_str()); }

CollectedMessages::CollectedMessages() { yyerr::instance().subscribe(*this); }
CollectedMessages::~CollectedMessages() { yyerr::instance().unsubscribe(*this); }

std::string dataFile(const std::string& name) {
    return std::string(KOLVARI_TEST_DATA) + "/interlis/" + name;
}

std::unique_ptr<TransferDef> readText(const std::string& text, DatenDefinitionFactory* factory) {
    TempModel file(text);
    return readili(file.path(), factory);
}

const char* const kSmallestModel =
    "TRANSFER T; MODEL M TOPIC P = TABLE A = X: TEXT*10; NO IDENT END A; END P. END M. "
    "FORMAT FREE; CODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT; TID = ANY; "
    "END.";

namespace {
const char* const kTail =
    "FORMAT FREE;\nCODE BLANK = DEFAULT, UNDEFINED = DEFAULT, CONTINUE = DEFAULT;\nTID = ANY;\n"
    "END.\n";
}

std::string inTopic(const std::string& topicParts) {
    return "TRANSFER T;\nMODEL M\nTOPIC P =\n" + topicParts + "\nEND P.\nEND M.\n" + kTail;
}

std::string withDomains(const std::string& transferDomains, const std::string& modelDomains,
                        const std::string& topicParts) {
    std::string text = "TRANSFER T;\n";
    // An empty argument leaves the whole section out, keyword included.
    if (!transferDomains.empty()) text += "DOMAIN " + transferDomains + "\n";
    text += "MODEL M\n";
    if (!modelDomains.empty()) text += "DOMAIN " + modelDomains + "\n";
    return text + "TOPIC P =\n" + topicParts + "\nEND P.\nEND M.\n" + kTail;
}

int CountingFactory::live = 0;

namespace {
// Deleting through a pointer to Base reaches the decrement because Base's destructor is virtual.
template <class Base>
class Counted : public Base {
public:
    Counted() { ++CountingFactory::live; }
    ~Counted() override { --CountingFactory::live; }
};
}  // namespace

// Expanded over the same class list as the declarations in the header, so the two cannot drift
// apart; the class name as text is the key in both records.
#define KV_COUNTING(Class)                                    \
    std::unique_ptr<Class> CountingFactory::create##Class() { \
        calls.push_back(#Class);                              \
        ++created[#Class];                                    \
        return std::make_unique<Counted<Class>>();            \
    }
KV_MODEL_CLASSES(KV_COUNTING)
#undef KV_COUNTING

}  // namespace ilitest
