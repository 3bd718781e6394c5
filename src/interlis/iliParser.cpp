// The model parser: tokens, the transfer definition, model, topics, tables, attributes,
// identifications, views and the FORMAT and CODE sections. Types are in iliParserTypes.cpp.
#include "interlis/iliParser.h"

#include <climits>
#include <cmath>

#include "interlis/iliAssoc.h"

IliParser::IliParser(IliLexer& lexer, DatenDefinitionFactory& factory)
    : lexer_(lexer), factory_(factory) {}

IliParser::~IliParser() = default;

IliParser::Result IliParser::parse() {
    try {
        parseTransferSpec();
        return Ok;
    } catch (const Failure& failure) {
        errorMessage_ = failure.message;
        errorLine_ = lexer_.line();
        return failure.result;
    }
}

std::unique_ptr<TransferDef> IliParser::takeResult() { return std::move(transferdef_); }

IliToken IliParser::peek() {
    if (!havePeek_) {
        peeked_ = lexer_.next();
        tokenText_ = lexer_.text();
        tokenNumber_ = lexer_.number();
        tokenDecimals_ = lexer_.decimals();
        havePeek_ = true;
    }
    return peeked_;
}

void IliParser::consume() {
    peek();
    havePeek_ = false;
}

void IliParser::expect(IliToken token) {
    if (peek() != token) fail();
    consume();
}

bool IliParser::accept(IliToken token) {
    if (peek() != token) return false;
    consume();
    return true;
}

std::string IliParser::expectName() {
    if (peek() != IliToken::Name) fail();
    consume();
    return std::move(tokenText_);
}

double IliParser::expectConst() {
    if (peek() != IliToken::Number && peek() != IliToken::PosNumber) fail();
    consume();
    constDecimals_ = tokenDecimals_;
    return tokenNumber_;
}

namespace {

// Whole numbers of the model are cut toward zero; numbers beyond the 32-bit range are held at
// its ends rather than wrapping.
std::int32_t cutToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT32_MAX)) return INT32_MAX;
    if (value <= static_cast<double>(INT32_MIN)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

}  // namespace

std::int32_t IliParser::expectPosInt() {
    expect(IliToken::PosNumber);
    return cutToInt(tokenNumber_);
}

void IliParser::fail(const std::string& message, Result result) { throw Failure{message, result}; }

// TransferSpec = TRANSFER Name ';' [ DomainSection ] Model [ Derivatives ] { View }
//                FormatSpec CodeSpec .
void IliParser::parseTransferSpec() {
    expect(IliToken::TRANSFER);
    std::string name = expectName();
    transferdef_ = factory_.createTransferDef();
    transferdef_->name = std::move(name);
    expect(IliToken::Semicolon);
    if (peek() == IliToken::DOMAIN) {
        std::unique_ptr<WertebereichDefMap> map = parseDomainSection();
        transferdef_->attach_wertebereichdefmap(std::move(map));
    }
    parseModel();
    if (peek() == IliToken::DERIVATIVES) parseDerivatives();
    while (peek() == IliToken::VIEW) parseView();
    std::unique_ptr<Format> format = parseFormatSpec();
    std::unique_ptr<Kodierung> kodierung = parseCodeSpec();
    transferdef_->attach_format(std::move(format));
    transferdef_->attach_kodierung(std::move(kodierung));
    expect(IliToken::End);
}

// DomainSection = DOMAIN DomainDef { DomainDef } .
// The caller attaches the map once the whole section is read. Until then the section's
// finished domains are still visible to the ones after them (a surface domain may name the
// coordinate domain defined just before it).
std::unique_ptr<WertebereichDefMap> IliParser::parseDomainSection() {
    expect(IliToken::DOMAIN);
    std::unique_ptr<WertebereichDefMap> map;
    do {
        std::unique_ptr<WertebereichDef> def = parseDomainDef();
        if (!map) map = factory_.createWertebereichDefMap();
        map->add_wertebereichdef(def->name, std::move(def));
        openDomains_ = map.get();
    } while (peek() == IliToken::Name);
    openDomains_ = nullptr;
    return map;
}

// DomainDef = Name '=' Type ';' .
std::unique_ptr<WertebereichDef> IliParser::parseDomainDef() {
    std::string name = expectName();
    expect(IliToken::Equals);
    std::unique_ptr<Attributtyp> typ = parseType();
    expect(IliToken::Semicolon);
    std::unique_ptr<WertebereichDef> def = factory_.createWertebereichDef();
    def->name = std::move(name);
    def->attach_attributtyp(std::move(typ));
    return def;
}

// Model = MODEL Name [ DomainSection ] Topic { Topic } END Name '.' .
void IliParser::parseModel() {
    expect(IliToken::MODEL);
    std::string name = expectName();
    std::unique_ptr<DatenModell> model = factory_.createDatenModell();
    model->name = std::move(name);
    currentModel_ = model.get();
    transferdef_->attach_datenmodell(std::move(model));
    if (peek() == IliToken::DOMAIN) {
        std::unique_ptr<WertebereichDefMap> map = parseDomainSection();
        currentModel_->attach_wertebereichdefmap(std::move(map));
    }
    do {
        parseTopic(false);
    } while (peek() == IliToken::TOPIC);
    expect(IliToken::END);
    expectName();  // the closing name is not compared
    expect(IliToken::Dot);
    currentModel_ = nullptr;
}

// Topic = TOPIC Name '=' TopicPart { TopicPart } END Name '.' .
// TopicPart = Table | DomainSection .
void IliParser::parseTopic(bool derived) {
    expect(IliToken::TOPIC);
    std::string name = expectName();
    expect(IliToken::Equals);
    std::unique_ptr<Thema> topic = factory_.createThema();
    topic->name = name;
    Thema* entered = topic.get();
    if (derived) {
        derivedTopics_.push_back(std::move(topic));
    } else {
        // Entered at once, so a duplicate topic name fails at its TOPIC line.
        currentModel_->add_thema(name, std::move(topic));
    }
    currentTopic_ = entered;
    int parts = 0;
    for (;; ++parts) {
        const IliToken t = peek();
        if (t == IliToken::OPTIONAL || t == IliToken::TABLE) {
            parseTable();
        } else if (t == IliToken::DOMAIN) {
            std::unique_ptr<WertebereichDefMap> map = parseDomainSection();
            currentTopic_->attach_wertebereichdefmap(std::move(map));
        } else {
            break;
        }
    }
    // At least one part is required; END right after '=' is the first token that cannot fit.
    if (parts == 0) fail();
    expect(IliToken::END);
    expectName();
    expect(IliToken::Dot);
    currentTopic_ = nullptr;
}

// Table = [ OPTIONAL ] TABLE Name '=' Attribute { Attribute } Identification END Name ';' .
void IliParser::parseTable() {
    const bool optional = accept(IliToken::OPTIONAL);
    expect(IliToken::TABLE);
    std::string name = expectName();
    expect(IliToken::Equals);
    std::unique_ptr<Tabelle> table = factory_.createTabelle();
    table->optional = optional ? 1 : 0;
    table->name = name;
    std::unique_ptr<AttrDef> attrdef = factory_.createAttrDef();
    currentAttrDef_ = attrdef.get();
    do {
        parseAttribute();
    } while (peek() == IliToken::Name);
    parseIdentification();
    expect(IliToken::END);
    expectName();
    expect(IliToken::Semicolon);
    table->attach_attrdef(std::move(attrdef));
    currentAttrDef_ = nullptr;
    // Entered only now: a relation cannot name its own table or one that follows.
    currentTopic_->add_tabelle(name, std::move(table));
}

// Identification = NO IDENT | IDENT IdentLine { IdentLine } .
void IliParser::parseIdentification() {
    if (accept(IliToken::NO)) {
        expect(IliToken::IDENT);
        return;
    }
    expect(IliToken::IDENT);
    do {
        parseIdentLine();
    } while (peek() == IliToken::Name);
}

// IdentLine = Name { ',' Name } ';' .
void IliParser::parseIdentLine() {
    std::string name = expectName();
    std::unique_ptr<IdentDef> ident = factory_.createIdentDef();
    currentIdent_ = ident.get();
    currentIdent_->add_attribut(&currentAttrDef_->findAttribut(name));
    while (accept(IliToken::Comma)) {
        name = expectName();
        currentIdent_->add_attribut(&currentAttrDef_->findAttribut(name));
    }
    expect(IliToken::Semicolon);
    currentAttrDef_->add_identdef(std::move(ident));
    currentIdent_ = nullptr;
}

// Attribute = Name ':' [ OPTIONAL ] AttributeType [ Explanation ] ';' .
// AttributeType = Name | Type | '->' Name .
void IliParser::parseAttribute() {
    std::string name = expectName();
    expect(IliToken::Colon);
    const bool optional = accept(IliToken::OPTIONAL);
    std::unique_ptr<Attribut> attr;
    if (peek() == IliToken::Name) {
        std::string domain = expectName();
        std::unique_ptr<LokalAttribut> local = domainReference(domain);
        attr = factory_.createAttribut();
        attr->attach_lokalattribut(std::move(local));
    } else if (accept(IliToken::Arrow)) {
        std::string target = expectName();
        std::unique_ptr<BezAttribut> relation = factory_.createBezAttribut();
        relation->attach_Definition(&findRelationTable(target));
        attr = factory_.createAttribut();
        attr->attach_bezattribut(std::move(relation));
    } else {
        std::unique_ptr<Attributtyp> typ = parseType();
        std::unique_ptr<LokalAttribut> local = factory_.createLokalAttribut();
        local->attach_direct(std::move(typ));
        attr = factory_.createAttribut();
        attr->attach_lokalattribut(std::move(local));
    }
    std::string explanation;
    if (accept(IliToken::Explanation)) explanation = tokenText_;
    expect(IliToken::Semicolon);
    attr->name = std::move(name);
    attr->optional = optional ? 1 : 0;
    attr->erklaerung = std::move(explanation);
    currentAttrDef_->add_attribut(std::move(attr));
}

// Derivatives = DERIVATIVES Name [ DomainSection ] Topic { Topic } END Name '.' .
// Derived topics are read with the same checks as the model's topics and then dropped: no
// part of the system uses them.
void IliParser::parseDerivatives() {
    expect(IliToken::DERIVATIVES);
    expectName();
    inDerivatives_ = true;
    if (peek() == IliToken::DOMAIN) derivedDomains_ = parseDomainSection();
    do {
        parseTopic(true);
    } while (peek() == IliToken::TOPIC);
    expect(IliToken::END);
    expectName();
    expect(IliToken::Dot);
    derivedTopics_.clear();
    derivedDomains_.reset();
    inDerivatives_ = false;
}

// View = VIEW Name { ViewLine } END Name '.' .
// ViewLine = Name '.' Name ':' ViewDef { ',' ViewDef } ';' .
void IliParser::parseView() {
    expect(IliToken::VIEW);
    expectName();
    while (peek() == IliToken::Name) {
        consume();
        expect(IliToken::Dot);
        expectName();
        expect(IliToken::Colon);
        parseViewDef();
        while (accept(IliToken::Comma)) parseViewDef();
        expect(IliToken::Semicolon);
    }
    expect(IliToken::END);
    expectName();
    expect(IliToken::Dot);
}

// ViewDef = VERTEXINFO Name Explanation | WITH PERIPHERY Name | CONTOUR Name [ WITH PERIPHERY ]
//         | '<-' Name '.' Name .
void IliParser::parseViewDef() {
    switch (peek()) {
        case IliToken::VERTEXINFO:
            consume();
            expectName();
            expect(IliToken::Explanation);
            break;
        case IliToken::WITH:
            consume();
            expect(IliToken::PERIPHERY);
            expectName();
            break;
        case IliToken::CONTOUR:
            consume();
            expectName();
            if (accept(IliToken::WITH)) expect(IliToken::PERIPHERY);
            break;
        case IliToken::BackArrow:
            consume();
            expectName();
            expect(IliToken::Dot);
            expectName();
            break;
        default:
            fail();
    }
}

// FormatSpec = FORMAT ( FREE | FIX WITH LINESIZE '=' PosNumber ',' TIDSIZE '=' PosNumber ) ';' .
std::unique_ptr<Format> IliParser::parseFormatSpec() {
    expect(IliToken::FORMAT);
    int frei = 0;
    std::int32_t linesize = 0;
    std::int32_t tidsize = 0;
    if (accept(IliToken::FREE)) {
        frei = 1;
    } else {
        expect(IliToken::FIX);
        expect(IliToken::WITH);
        expect(IliToken::LINESIZE);
        expect(IliToken::Equals);
        linesize = expectPosInt();
        expect(IliToken::Comma);
        expect(IliToken::TIDSIZE);
        expect(IliToken::Equals);
        tidsize = expectPosInt();
    }
    expect(IliToken::Semicolon);
    std::unique_ptr<Format> format = factory_.createFormat();
    format->frei = frei;
    format->linesize = linesize;
    format->tidsize = tidsize;
    return format;
}

// CodeSpec = CODE [ FONT '=' Explanation ';' ] BLANK '=' CodeValue ',' UNDEFINED '=' CodeValue
//            ',' CONTINUE '=' CodeValue ';' TID '=' TidKind ';' END '.' .
std::unique_ptr<Kodierung> IliParser::parseCodeSpec() {
    expect(IliToken::CODE);
    std::string font;
    if (accept(IliToken::FONT)) {
        expect(IliToken::Equals);
        expect(IliToken::Explanation);
        font = tokenText_;
        expect(IliToken::Semicolon);
    }
    expect(IliToken::BLANK);
    expect(IliToken::Equals);
    const std::int32_t blank = parseCodeValue('_');
    expect(IliToken::Comma);
    expect(IliToken::UNDEFINED);
    expect(IliToken::Equals);
    const std::int32_t undefined = parseCodeValue('@');
    expect(IliToken::Comma);
    expect(IliToken::CONTINUE);
    expect(IliToken::Equals);
    const std::int32_t cont = parseCodeValue('\\');
    expect(IliToken::Semicolon);
    expect(IliToken::TID);
    expect(IliToken::Equals);
    // TidKind = I16 | I32 | ANY | Explanation .
    std::int32_t art = 0;
    switch (peek()) {
        case IliToken::I16:
            art = 1;
            break;
        case IliToken::I32:
            art = 2;
            break;
        case IliToken::ANY:
            art = 3;
            break;
        case IliToken::Explanation:
            art = 4;
            break;
        default:
            fail();
    }
    consume();
    std::unique_ptr<TransferID> tid = factory_.createTransferID();
    tid->art = art;
    if (art == 4) tid->erklaerung = tokenText_;
    expect(IliToken::Semicolon);
    expect(IliToken::END);
    expect(IliToken::Dot);
    std::unique_ptr<Kodierung> kodierung = factory_.createKodierung();
    kodierung->font = std::move(font);
    kodierung->blankCode = blank;
    kodierung->undefinedCode = undefined;
    kodierung->continueCode = cont;
    kodierung->attach_transferid(std::move(tid));
    return kodierung;
}

// CodeValue = DEFAULT | PosNumber | HexNumber .
std::int32_t IliParser::parseCodeValue(std::int32_t defaultCode) {
    switch (peek()) {
        case IliToken::DEFAULT:
            consume();
            return defaultCode;
        case IliToken::PosNumber:
        case IliToken::HexNumber:
            consume();
            return cutToInt(tokenNumber_);
        default:
            fail();
    }
}

// A use of a domain name: a Wertebereich pointing at the domain, held by a LokalAttribut.
std::unique_ptr<LokalAttribut> IliParser::domainReference(const std::string& name) {
    std::unique_ptr<Wertebereich> ref = factory_.createWertebereich();
    ref->attach_Definition(&findDomain(name));
    std::unique_ptr<LokalAttribut> local = factory_.createLokalAttribut();
    local->attach_indirect(std::move(ref));
    return local;
}

// Innermost level first: the DOMAIN section being read, then topic, model, transfer. Outside a
// topic (a DOMAIN section of the model or the transfer) the search starts at the innermost level
// that exists; a derived topic sees its own domains, then those of its DERIVATIVES section, then
// the model's.
WertebereichDef& IliParser::findDomain(const std::string& name) {
    if (openDomains_ && openDomains_->has_wertebereichdef(name))
        return openDomains_->get_wertebereichdef(name);
    if (currentTopic_ && !inDerivatives_) return currentTopic_->findWertebereich(name);
    if (currentTopic_ && currentTopic_->wertebereichdefmap &&
        currentTopic_->wertebereichdefmap->has_wertebereichdef(name))
        return currentTopic_->wertebereichdefmap->get_wertebereichdef(name);
    if (inDerivatives_ && derivedDomains_ && derivedDomains_->has_wertebereichdef(name))
        return derivedDomains_->get_wertebereichdef(name);
    if (transferdef_->datenmodell) return transferdef_->datenmodell->findWertebereich(name);
    return transferdef_->findWertebereich(name);
}

// Relations resolve inside the current topic only. A line attribute of a domain has no topic,
// so no table can be named there.
Tabelle& IliParser::findRelationTable(const std::string& name) {
    if (!currentTopic_)
        ili_assoc::fail(2, "Tabelle <" + name + "> ist nicht definiert", "Thema", "get_tabelle",
                        __LINE__);
    return currentTopic_->get_tabelle(name);
}
