// The model parser: checks the token stream of one model file against the INTERLIS 1 grammar
// and builds the model structure through the factory while it reads. It works top-down with
// one token of lookahead, reading a token only when the grammar needs it, so every building
// step runs as soon as its construct is complete and the first token that cannot continue the
// model is the one reported.
//
// Syntax errors end the parse with a result code; failures of the model operations (duplicate
// names, unknown tables, domains or attributes) pass to the caller as thrown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "interlis/iliDatDef.h"
#include "interlis/iliLexer.h"

class IliParser {
public:
    enum Result { Ok = 0, SyntaxError = 1, StackOverflow = 2 };

    // Enumerations are the one construct a model can nest without bound. Their depth is
    // limited far beyond what models use and far below what would strain the stack of any walk
    // of the tree (codes, lookup tables, the value check); a deeper one is refused with a
    // report.
    static constexpr int kMaxEnumerationDepth = 500;

    IliParser(IliLexer& lexer, DatenDefinitionFactory& factory);
    ~IliParser();

    Result parse();
    // After a syntax error or stack overflow: the report text and the line it was found on.
    const std::string& errorMessage() const { return errorMessage_; }
    std::int32_t errorLine() const { return errorLine_; }
    // The finished structure after Ok; the parser keeps nothing of it.
    std::unique_ptr<TransferDef> takeResult();

private:
    struct Failure {
        std::string message;
        Result result;
    };

    // tokens
    IliToken peek();
    void consume();
    void expect(IliToken token);
    bool accept(IliToken token);
    std::string expectName();
    double expectConst();
    std::int32_t expectPosInt();
    [[noreturn]] void fail(const std::string& message = "Syntaxfehler",
                           Result result = SyntaxError);

    // structure
    void parseTransferSpec();
    std::unique_ptr<WertebereichDefMap> parseDomainSection();
    std::unique_ptr<WertebereichDef> parseDomainDef();
    void parseModel();
    void parseTopic(bool derived);
    void parseTable();
    void parseIdentification();
    void parseIdentLine();
    void parseAttribute();
    void parseDerivatives();
    void parseView();
    void parseViewDef();
    std::unique_ptr<Format> parseFormatSpec();
    std::unique_ptr<Kodierung> parseCodeSpec();
    std::int32_t parseCodeValue(std::int32_t defaultCode);

    // types
    std::unique_ptr<Attributtyp> parseType();
    std::unique_ptr<Attributtyp> parseCoord();
    std::unique_ptr<Aufzaehlung> parseEnumeration();
    std::unique_ptr<Linientyp> parseLineType();
    std::unique_ptr<Flaechentyp> parseSurfaceType();
    std::unique_ptr<Form> parseFormSpec();
    std::unique_ptr<Stuetzpunkte> parseVertexSpec();
    std::unique_ptr<SchnittDef> parseOverlaps();
    std::unique_ptr<AttrDef> parseLineAttributes();

    // name resolution
    std::unique_ptr<LokalAttribut> domainReference(const std::string& name);
    WertebereichDef& findDomain(const std::string& name);
    Tabelle& findRelationTable(const std::string& name);

    IliLexer& lexer_;
    DatenDefinitionFactory& factory_;
    bool havePeek_ = false;
    IliToken peeked_ = IliToken::End;
    std::string tokenText_;
    double tokenNumber_ = 0;
    int tokenDecimals_ = 0;
    int constDecimals_ = 0;  // the decimals of the last expectConst

    std::unique_ptr<TransferDef> transferdef_;
    DatenModell* currentModel_ = nullptr;
    Thema* currentTopic_ = nullptr;
    AttrDef* currentAttrDef_ = nullptr;
    AttrDef* savedAttrDef_ = nullptr;
    bool inLineAttributes_ = false;
    IdentDef* currentIdent_ = nullptr;
    Form* currentForm_ = nullptr;
    WertebereichDefMap* openDomains_ = nullptr;  // the DOMAIN section being read

    // A DERIVATIVES section is checked like the model but kept apart and dropped at its end.
    bool inDerivatives_ = false;
    std::unique_ptr<WertebereichDefMap> derivedDomains_;
    std::vector<std::unique_ptr<Thema>> derivedTopics_;

    std::string errorMessage_;
    std::int32_t errorLine_ = 0;
};
