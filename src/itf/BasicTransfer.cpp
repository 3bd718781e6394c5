#include "itf/BasicTransfer.h"

#include <optional>
#include <string>
#include <string_view>

#include "basics/bxex.h"
#include "basics/qmxstr.h"
#include "interlis/yyerr.h"
#include "itf/ConversionFeedback.h"
#include "itf/LineTokenizer.h"
#include "itf/Scanner.h"
#include "itf/TransferInterface.h"

namespace {

// Header states tolerate this many wrong lines; beyond them the file is taken for no transfer.
constexpr int kWrongLineLimit = 20;

enum class Then { next, readText, readModelText, end };

using State = BasicTransfer::State;

const char* expectedCodes(State state) {
    switch (state) {
        case State::Header:
            return "SCNT";
        case State::ModelSource:
            return "MTID oder MOTR";
        case State::FirstModel:
            return "MODL";
        case State::Model:
            return "TOPI oder EMOD";
        case State::Topic:
            return "TABL oder ETOP";
        case State::Table:
        case State::Object:
            return "OBJE, PERI oder ETAB";
        case State::Periphery:
            return "ETAB";
        case State::Line:
            return "LIPT, ARCP oder ELIN";
        case State::NextModel:
            return "MODL oder ENDE";
        default:
            return "";
    }
}

// Wrong lines are counted only in the header and before the first model.
bool isCountedState(State state) {
    return state == State::Header || state == State::ModelSource || state == State::FirstModel;
}

// Inside a topic the message names the topic and table, so that the user can find the place.
bool offersContext(State state) {
    return state == State::Topic || state == State::Table || state == State::Periphery ||
           state == State::Object || state == State::Line;
}

}  // namespace

// The working data of one start call; everything here is discarded when the read ends.
class BasicTransfer::Read {
public:
    Read(State& state, Scanner& scanner, BasicTransferInterface& target,
         const std::string& fileName)
        : state_(state), scanner_(scanner), target_(target), fileName_(fileName) {}

    void run(std::istream& in) {
        target_.beginTransfer();
        state_ = State::Header;
        scanner_.open(in);
        while (scanner_.hasLine()) {
            if (scanner_.tooLong()) {
                skipTooLongObject();
                continue;
            }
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
            if (isCountedState(state_) && wrongLines_ > kWrongLineLimit)
                throw EXili("EXili", 9,
                            "Zuviele falsche Zeilenkennungen. Dies ist wahrscheinlich keine "
                            "INTERLIS-Transferdatei.",
                            "BasicTransfer", "start", __LINE__, "interlis/itfParser");
            if (const std::optional<Then> then = accept(code)) return *then;

            if (isCountedState(state_)) ++wrongLines_;
            LineAnswer answer = LineAnswer::Skip;
            if (!skipAlways_) {
                const std::string offered =
                    offersContext(state_) ? contextMessage() : plainMessage();
                answer = target_.editLine(offered, line_);
            }
            switch (answer) {
                case LineAnswer::Corrected:
                    // The corrected text is handled again in the same state; the scanner's own
                    // line and count stay as they are.
                    code = Scanner::lookupLine(line_);
                    continue;
                case LineAnswer::SkipAlways:
                    skipAlways_ = true;
                    [[fallthrough]];
                case LineAnswer::Skip:
                    yyerr::instance().error(plainMessage() + " Zeile ignoriert.");
                    return Then::next;
                case LineAnswer::Abort:
                    break;
            }
            throw EXili("EXili", 8, plainMessage(), "BasicTransfer", "start", __LINE__,
                        "interlis/itfParser");
        }
    }

    // Handles a line that fits the current state; nothing when it is a wrong line.
    std::optional<Then> accept(int code) {
        switch (state_) {
            case State::Header:
                return onHeader(code);
            case State::Description:
                return onDescription();
            case State::ModelSource:
                return onModelSource(code);
            case State::ModelText:
                return onModelText();
            case State::FirstModel:
            case State::NextModel:
                return onModelStart(code);
            case State::Model:
                return onModel(code);
            case State::Topic:
                return onTopic(code);
            case State::Table:
                return onTable(code);
            case State::Periphery:
                return onPeriphery(code);
            case State::Object:
                return onObject(code);
            case State::Line:
                return onLine(code);
            case State::None:
                break;
        }
        return std::nullopt;
    }

    // ---- one handler per state ----

    std::optional<Then> onHeader(int code) {
        if (code != Scanner::SCNT) return std::nullopt;
        state_ = State::Description;
        return Then::readText;
    }

    // The description text after "SCNT", read as one piece.
    std::optional<Then> onDescription() {
        state_ = State::ModelSource;
        target_.doBeschreibung(line_);
        return Then::next;
    }

    std::optional<Then> onModelSource(int code) {
        if (code == Scanner::MTID) {
            state_ = State::FirstModel;
            target_.doModellName(std::string(Scanner::afterKeyword(line_)));
            applyCodes();
            return Then::next;
        }
        if (code == Scanner::MOTR) {
            state_ = State::ModelText;
            return Then::readModelText;
        }
        return std::nullopt;
    }

    // The model text after "MOTR", read as one piece.
    std::optional<Then> onModelText() {
        state_ = State::FirstModel;
        target_.doModellTransfer(line_);
        applyCodes();
        return Then::next;
    }

    // Before the first model and after each: a model begins, or (after one) the transfer ends.
    std::optional<Then> onModelStart(int code) {
        if (code == Scanner::MODL) {
            split();
            name_.assign(tokens_.get(1));
            state_ = State::Model;
            target_.beginModell(name_);
            return Then::next;
        }
        if (state_ == State::NextModel && code == Scanner::ENDE) {
            target_.endTransfer();
            yyerr::instance().info("...INTERLIS Transfer beendet");
            return Then::end;
        }
        return std::nullopt;
    }

    std::optional<Then> onModel(int code) {
        if (code == Scanner::TOPI) {
            split();
            topicName_.assign(tokens_.get(1));
            yyerr::instance().info("Thema " + topicName_ + "...");
            state_ = State::Topic;
            target_.beginThema(topicName_);
            return Then::next;
        }
        if (code == Scanner::EMOD) {
            state_ = State::NextModel;
            target_.endModell();
            return Then::next;
        }
        return std::nullopt;
    }

    std::optional<Then> onTopic(int code) {
        if (code == Scanner::TABL) {
            split();
            tableName_.assign(tokens_.get(1));
            yyerr::instance().info("Tabelle " + tableName_ + "...");
            state_ = State::Table;
            target_.beginTabelle(tableName_);
            return Then::next;
        }
        if (code == Scanner::ETOP) {
            state_ = State::Model;
            topicName_.clear();
            target_.endThema();
            return Then::next;
        }
        return std::nullopt;
    }

    // A table before its first object: objects, a periphery or its end.
    std::optional<Then> onTable(int code) {
        if (code == Scanner::OBJE) {
            split();
            state_ = State::Object;
            target_.doObjekt(tokens_);
            return Then::next;
        }
        if (code == Scanner::PERI) {
            split();
            state_ = State::Periphery;
            target_.doPeri(tokens_);
            return Then::next;
        }
        return onPeriphery(code);
    }

    std::optional<Then> onPeriphery(int code) {
        if (code != Scanner::ETAB) return std::nullopt;
        state_ = State::Topic;
        tableName_.clear();
        target_.endTabelle();
        return Then::next;
    }

    // After an object: its lines, or what may follow an object in a table.
    std::optional<Then> onObject(int code) {
        if (code == Scanner::STPT) {
            split();
            state_ = State::Line;
            target_.beginLinie(tokens_);
            return Then::next;
        }
        if (code == Scanner::ELIN) {
            target_.endLinie();
            return Then::next;
        }
        return onTable(code);
    }

    std::optional<Then> onLine(int code) {
        if (code == Scanner::LIPT || code == Scanner::ARCP) {
            split();
            if (code == Scanner::LIPT)
                target_.doLinienPunkt(tokens_);
            else
                target_.doBogenPunkt(tokens_);
            return Then::next;
        }
        if (code == Scanner::ELIN) {
            state_ = State::Object;
            target_.endLinie();
            return Then::next;
        }
        return std::nullopt;
    }

    // A line longer than the scanner keeps cannot be read. An object line loses its object,
    // with the lines of its polylines, and the read goes on with the next object; any other
    // line leaves no sound place to go on from and ends the read.
    void skipTooLongObject() {
        const bool block = state_ == State::Description || state_ == State::ModelText;
        std::string where = "Zeile " + STRcnv::toString(scanner_.firstLineNumber()) + ": ";
        if (!fileName_.empty()) where = "Transferdatei <" + fileName_ + ">, " + where;
        where += block
                     ? "Textblock l\xE4nger als " + std::to_string(scanner_.maxLine()) + " Zeichen"
                     : "Zeile l\xE4nger als " + std::to_string(scanner_.maxLine()) +
                           " Zeichen (mit ihren Fortsetzungszeilen)";
        const bool object =
            scanner_.code() == Scanner::OBJE && (state_ == State::Table || state_ == State::Object);
        if (!object)
            throw EXili("EXili", 11, where + "; die Konvertierung bricht hier ab.", "BasicTransfer",
                        "start", __LINE__, "interlis/itfParser");
        // The TID where the start kept of the line holds it whole.
        std::string skipped = "Objekt";
        const std::string_view start = scanner_.line();
        const std::size_t end = start.find(' ', 5);
        if (start.size() > 5 && start[4] == ' ' && end != std::string_view::npos && end > 5)
            skipped += " <" + std::string(start.substr(5, end - 5)) + ">";
        yyerr::instance().error(where + "; " + skipped + " in Tabelle <" + tableName_ +
                                "> \xFC"
                                "bersprungen");
        scanner_.next();
        while (isObjectPart(scanner_.code())) scanner_.next();
        state_ = State::Table;
    }

    static bool isObjectPart(int code) {
        return code == Scanner::STPT || code == Scanner::LIPT || code == Scanner::ARCP ||
               code == Scanner::ELIN;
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

    State& state_;
    Scanner& scanner_;
    BasicTransferInterface& target_;
    const std::string& fileName_;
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
    Read read(state_, *scanner_, *target_, fileName_);
    read.run(in);
}

long BasicTransfer::position() const { return scanner_ ? scanner_->position() : 0; }

int BasicTransfer::lineNumber() const { return scanner_ ? scanner_->lineNumber() : 0; }
