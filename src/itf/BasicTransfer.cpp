#include "itf/BasicTransfer.h"

#include <optional>
#include <string>

#include "basics/bxex.h"
#include "basics/qmxstr.h"
#include "interlis/yyerr.h"
#include "itf/LineTokenizer.h"
#include "itf/Scanner.h"
#include "itf/TransferInterface.h"

namespace {

// Header states tolerate this many wrong lines; beyond them the file is taken for no transfer.
constexpr int wrongLineLimit = 20;

enum class Then { next, readText, readModelText, end };

const char* expectedCodes(int state) {
    switch (state) {
        case 1:
            return "SCNT";
        case 3:
            return "MTID oder MOTR";
        case 5:
            return "MODL";
        case 6:
            return "TOPI oder EMOD";
        case 7:
            return "TABL oder ETOP";
        case 8:
        case 10:
            return "OBJE, PERI oder ETAB";
        case 9:
            return "ETAB";
        case 11:
            return "LIPT, ARCP oder ELIN";
        case 12:
            return "MODL oder ENDE";
        default:
            return "";
    }
}

// Wrong lines are counted only in the header and before the first model.
bool isCountedState(int state) { return state == 1 || state == 3 || state == 5; }

// Inside a topic the message names the topic and table, so that the user can find the place.
bool offersContext(int state) { return state >= 7 && state <= 11; }

}  // namespace

// The working data of one start call; everything here is discarded when the read ends.
class BasicTransfer::Read {
public:
    Read(int& state, Scanner& scanner, BasicTransferInterface& target)
        : state_(state), scanner_(scanner), target_(target) {}

    void run(std::istream& in) {
        target_.beginTransfer();
        state_ = 1;
        scanner_.open(in);
        while (scanner_.hasLine()) {
            const int code = scanner_.getLine(line_);
            switch (handle(code)) {
                case Then::next:
                    scanner_.next();
                    break;
                case Then::readText:
                    scanner_.readText(Scanner::TextJoin::direct);
                    break;
                case Then::readModelText:
                    scanner_.readText(Scanner::TextJoin::lineFeed);
                    break;
                case Then::end:
                    return;
            }
        }
    }

private:
    Then handle(int code) {
        for (;;) {
            if (isCountedState(state_) && wrongLines_ > wrongLineLimit)
                throw EXili("EXili", 9,
                            "Zuviele falsche Zeilenkennungen. Dies ist wahrscheinlich keine "
                            "INTERLIS-Transferdatei.",
                            "BasicTransfer", "start", __LINE__, "interlis/itfParser");
            if (const std::optional<Then> then = accept(code)) return *then;

            if (isCountedState(state_)) ++wrongLines_;
            if (skipAlways_) {
                yyerr::instance().error(plainMessage() + " Zeile ignoriert.");
                return Then::next;
            }
            const std::string offered = offersContext(state_) ? contextMessage() : plainMessage();
            const int result = target_.editLine(offered, line_, skipAlways_);
            if (result == 1) {
                // The corrected text is handled again in the same state; the scanner's own
                // line and count stay as they are.
                code = Scanner::lookupLine(line_);
                continue;
            }
            if (result == 2) {
                yyerr::instance().error(plainMessage() + " Zeile ignoriert.");
                return Then::next;
            }
            throw EXili("EXili", 8, plainMessage(), "BasicTransfer", "start", __LINE__,
                        "interlis/itfParser");
        }
    }

    // Handles a line that fits the current state; nothing when it is a wrong line.
    std::optional<Then> accept(int code) {
        switch (state_) {
            case 1:
                if (code == Scanner::SCNT) {
                    state_ = 2;
                    return Then::readText;
                }
                break;
            case 2:
                state_ = 3;
                target_.doBeschreibung(line_);
                return Then::next;
            case 3:
                if (code == Scanner::MTID) {
                    state_ = 5;
                    target_.doModellName(std::string(Scanner::afterKeyword(line_)));
                    applyCodes();
                    return Then::next;
                }
                if (code == Scanner::MOTR) {
                    state_ = 4;
                    return Then::readModelText;
                }
                break;
            case 4:
                state_ = 5;
                target_.doModellTransfer(line_);
                applyCodes();
                return Then::next;
            case 5:
            case 12:
                if (code == Scanner::MODL) {
                    split();
                    name_.assign(tokens_.get(1));
                    state_ = 6;
                    target_.beginModell(name_);
                    return Then::next;
                }
                if (state_ == 12 && code == Scanner::ENDE) {
                    target_.endTransfer();
                    yyerr::instance().info("...INTERLIS Transfer beendet");
                    return Then::end;
                }
                break;
            case 6:
                if (code == Scanner::TOPI) {
                    split();
                    topicName_.assign(tokens_.get(1));
                    yyerr::instance().info("Thema " + topicName_ + "...");
                    state_ = 7;
                    target_.beginThema(topicName_);
                    return Then::next;
                }
                if (code == Scanner::EMOD) {
                    state_ = 12;
                    target_.endModell();
                    return Then::next;
                }
                break;
            case 7:
                if (code == Scanner::TABL) {
                    split();
                    tableName_.assign(tokens_.get(1));
                    yyerr::instance().info("Tabelle " + tableName_ + "...");
                    state_ = 8;
                    target_.beginTabelle(tableName_);
                    return Then::next;
                }
                if (code == Scanner::ETOP) {
                    state_ = 6;
                    topicName_.clear();
                    target_.endThema();
                    return Then::next;
                }
                break;
            case 10:
                if (code == Scanner::STPT) {
                    split();
                    state_ = 11;
                    target_.beginLinie(tokens_);
                    return Then::next;
                }
                if (code == Scanner::ELIN) {
                    target_.endLinie();
                    return Then::next;
                }
                [[fallthrough]];
            case 8:
                if (code == Scanner::OBJE) {
                    split();
                    state_ = 10;
                    target_.doObjekt(tokens_);
                    return Then::next;
                }
                if (code == Scanner::PERI) {
                    split();
                    state_ = 9;
                    target_.doPeri(tokens_);
                    return Then::next;
                }
                [[fallthrough]];
            case 9:
                if (code == Scanner::ETAB) {
                    state_ = 7;
                    tableName_.clear();
                    target_.endTabelle();
                    return Then::next;
                }
                break;
            case 11:
                if (code == Scanner::LIPT || code == Scanner::ARCP) {
                    split();
                    if (code == Scanner::LIPT)
                        target_.doLinienPunkt(tokens_);
                    else
                        target_.doBogenPunkt(tokens_);
                    return Then::next;
                }
                if (code == Scanner::ELIN) {
                    state_ = 10;
                    target_.endLinie();
                    return Then::next;
                }
                break;
            default:
                break;
        }
        return std::nullopt;
    }

    void split() { tokens_.setLine(line_); }

    // The header up to the model name or text is read with the default marks; the model's marks
    // hold from the next line on, before any line of data.
    void applyCodes() {
        const ItfCodes codes = target_.transferCodes();
        scanner_.setContinuationMark(codes.continuation);
        tokens_.setCodes(codes);
    }

    std::string lineNumberText() const { return STRcnv::toString(scanner_.lineNumber()); }

    std::string plainMessage() const {
        return "Zeile " + lineNumberText() + ": Kennung " + expectedCodes(state_) + " erwartet.";
    }

    std::string contextMessage() const {
        return "Thema <" + topicName_ + ">, \r\nTabelle <" + tableName_ + ">, \r\n" +
               plainMessage();
    }

    int& state_;
    Scanner& scanner_;
    BasicTransferInterface& target_;
    LineTokenizer tokens_;
    std::string line_;
    std::string name_;
    std::string topicName_;
    std::string tableName_;
    int wrongLines_ = 0;
    bool skipAlways_ = false;
};

BasicTransfer::BasicTransfer(BasicTransferInterface* target)
    : target_(target), scanner_(std::make_unique<Scanner>()) {}

BasicTransfer::~BasicTransfer() = default;

void BasicTransfer::start(std::istream& in) {
    if (target_ == nullptr || scanner_ == nullptr) return;
    Read read(state_, *scanner_, *target_);
    read.run(in);
}

long BasicTransfer::position() const { return scanner_ ? scanner_->position() : 0; }

int BasicTransfer::lineNumber() const { return scanner_ ? scanner_->lineNumber() : 0; }
