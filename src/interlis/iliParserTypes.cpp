// The model parser: attribute types, enumerations, lines and surfaces.
#include <algorithm>
#include <cstdint>

#include "interlis/iliParser.h"

// Type = BaseType | LineType | SurfaceType .
std::unique_ptr<Attributtyp> IliParser::parseType() {
    // peek leaves the keyword unread. The simple types consume it here, while coordinates,
    // enumerations, lines and surfaces leave it for their own method, which reads it again. A
    // token that starts no type ends in fail, which does not return, so the switch is never left
    // without a result.
    switch (peek()) {
        case IliToken::COORD2:
        case IliToken::COORD3:
            return parseCoord();
        case IliToken::DIM1: {
            consume();
            const double min = expectConst();
            // expectConst overwrites constDecimals_, so the lower bound's count must be saved
            // before the upper bound is read.
            const int decimals = constDecimals_;
            const double max = expectConst();
            std::unique_ptr<Laenge> t = factory_.createLaenge();
            t->min = min;
            t->max = max;
            // The bound written with more decimals decides: DIM1 0.5 10.25 gives 1 and 2, so the
            // type gets 2.
            t->decimals = std::max(decimals, constDecimals_);
            return t;
        }
        case IliToken::DIM2: {
            consume();
            const double min = expectConst();
            const int decimals = constDecimals_;
            const double max = expectConst();
            std::unique_ptr<Flaechenmass> t = factory_.createFlaechenmass();
            t->min = min;
            t->max = max;
            t->decimals = std::max(decimals, constDecimals_);
            return t;
        }
        case IliToken::RADIANS:
        case IliToken::GRADS:
        case IliToken::DEGREES: {
            // The unit has to be taken while the keyword is still the peeked token; after consume,
            // peek would return the first bound.
            const std::int32_t unit = peek() == IliToken::RADIANS ? 1
                                      : peek() == IliToken::GRADS ? 2
                                                                  : 3;
            consume();
            const double min = expectConst();
            const int decimals = constDecimals_;
            const double max = expectConst();
            std::unique_ptr<Winkel> t = factory_.createWinkel();
            t->einheit = unit;
            t->min = min;
            t->max = max;
            t->decimals = std::max(decimals, constDecimals_);
            return t;
        }
        case IliToken::LBracket: {
            consume();
            const double min = expectConst();
            const int decimals = constDecimals_;
            expect(IliToken::DotDot);
            const double max = expectConst();
            expect(IliToken::RBracket);
            std::unique_ptr<Bereich> t = factory_.createBereich();
            t->min = min;
            t->max = max;
            t->decimals = std::max(decimals, constDecimals_);
            return t;
        }
        case IliToken::TEXT: {
            consume();
            expect(IliToken::Star);
            const std::int32_t length = expectPosInt();
            std::unique_ptr<Text> t = factory_.createText();
            t->laenge = length;
            return t;
        }
        case IliToken::DATE:
            consume();
            return factory_.createDatum();
        case IliToken::HALIGNMENT:
            consume();
            return factory_.createHorizAlignment();
        case IliToken::VALIGNMENT:
            consume();
            return factory_.createVertAlignment();
        case IliToken::LParen:
            return parseEnumeration();
        case IliToken::POLYLINE:
            return parseLineType();
        case IliToken::SURFACE:
        case IliToken::AREA:
            return parseSurfaceType();
        default:
            fail();
    }
}

// Coord2 = COORD2 Const Const Const Const .
// Coord3 = COORD3 Const Const Const Const Const Const .
// The bounds are written lower corner first, east before north (before height).
std::unique_ptr<Attributtyp> IliParser::parseCoord() {
    // accept consumes COORD2 only if it is next. Otherwise COORD3 must follow, and expect reports
    // anything else, so the method does not depend on the caller having peeked.
    if (accept(IliToken::COORD2)) {
        double v[4];
        for (double& x : v) x = expectConst();
        std::unique_ptr<Koord2> t = factory_.createKoord2();
        // COORD2 0 10 100 200 gives east 0 to 100 and north 10 to 200.
        t->minOst = v[0];
        t->minNord = v[1];
        t->maxOst = v[2];
        t->maxNord = v[3];
        return t;
    }
    expect(IliToken::COORD3);
    double v[6];
    for (double& x : v) x = expectConst();
    std::unique_ptr<Koord3> t = factory_.createKoord3();
    t->minOst = v[0];
    t->minNord = v[1];
    t->minHoehe = v[2];
    t->maxOst = v[3];
    t->maxNord = v[4];
    t->maxHoehe = v[5];
    return t;
}

// Enumeration = '(' Element { ',' Element } ')' .   Element = Name [ Enumeration ] .
// Read with a stack of its own rather than by recursion, and no deeper than
// kMaxEnumerationDepth. Each element is built when it is complete, that is after its own
// sub-enumeration.
std::unique_ptr<Aufzaehlung> IliParser::parseEnumeration() {
    // One open parenthesis. While a deeper level is being read, pendingName holds the element the
    // deeper enumeration belongs to; enumeration stays null until the first element is complete.
    struct Level {
        std::unique_ptr<Aufzaehlung> enumeration;  // created with its first element
        std::string pendingName;                   // element waiting for its sub-enumeration
    };
    std::vector<Level> levels;
    auto open = [&] {
        // Checked before the push, so 500 open levels are accepted and the 501st parenthesis is
        // refused, with StackOverflow as the result instead of SyntaxError.
        if (levels.size() >= static_cast<std::size_t>(kMaxEnumerationDepth))
            fail("Syntaxfehler: Aufz\xE4hlung tiefer als " + std::to_string(kMaxEnumerationDepth) +
                     " Stufen verschachtelt",
                 StackOverflow);
        levels.push_back(Level{nullptr, std::string()});
    };

    expect(IliToken::LParen);
    open();
    // The outer loop reads names on the way down; the inner one builds elements and climbs back
    // up. For (a(b,c),d), a is parked and a level opened, b and c are added there, the first ')'
    // hands {b,c} to a, a joins the outer level, and after d the last ')' returns the whole.
    for (;;) {
        std::string name = expectName();
        if (accept(IliToken::LParen)) {
            // The name must be parked before open, since afterwards levels.back() is the new
            // level.
            levels.back().pendingName = std::move(name);
            open();
            continue;
        }
        std::unique_ptr<Aufzaehlung> sub;
        for (;;) {
            std::unique_ptr<Element> element = factory_.createElement();
            element->name = std::move(name);
            if (sub) element->attach_unterAufzaehlung(std::move(sub));
            Level& level = levels.back();
            if (!level.enumeration) level.enumeration = factory_.createAufzaehlung();
            level.enumeration->add_element(std::move(element));
            // After a comma the outer loop demands another name, so a trailing comma as in (a,) is
            // a syntax error.
            if (accept(IliToken::Comma)) break;
            expect(IliToken::RParen);
            // Must be moved out before pop_back destroys the level. It is not null here, because
            // an element has just been added to it.
            sub = std::move(level.enumeration);
            levels.pop_back();
            if (levels.empty()) return sub;
            // The closed enumeration belongs to the element parked one level up, which the next
            // round builds with it.
            name = std::move(levels.back().pendingName);
        }
    }
}

// LineType = POLYLINE FormSpec VertexSpec [ Overlaps ] .
std::unique_ptr<Linientyp> IliParser::parseLineType() {
    expect(IliToken::POLYLINE);
    std::unique_ptr<Form> form = parseFormSpec();
    std::unique_ptr<Stuetzpunkte> vertices = parseVertexSpec();
    std::unique_ptr<SchnittDef> overlaps;
    if (peek() == IliToken::WITHOUT) overlaps = parseOverlaps();
    std::unique_ptr<Linientyp> line = factory_.createLinientyp();
    line->attach_form(std::move(form));
    line->attach_stuetzpunkte(std::move(vertices));
    if (overlaps) line->attach_schnittdef(std::move(overlaps));
    return line;
}

// SurfaceType = ( SURFACE FormSpec VertexSpec [ Overlaps ]
//               | AREA FormSpec VertexSpec Overlaps ) [ LineAttributes ] .
std::unique_ptr<Flaechentyp> IliParser::parseSurfaceType() {
    // Must be noted before consume, as the overlap rule and the class created below depend on
    // which keyword it was.
    const bool area = peek() == IliToken::AREA;
    consume();
    std::unique_ptr<Form> form = parseFormSpec();
    std::unique_ptr<Stuetzpunkte> vertices = parseVertexSpec();
    std::unique_ptr<SchnittDef> overlaps;
    // AREA goes into parseOverlaps unconditionally, so a missing WITHOUT is reported there; for
    // SURFACE the clause is read only when present.
    if (area || peek() == IliToken::WITHOUT) overlaps = parseOverlaps();
    std::unique_ptr<Flaechentyp> surface;
    if (area)
        surface = factory_.createGebiet();
    else
        surface = factory_.createEinzelflaeche();
    surface->attach_form(std::move(form));
    surface->attach_stuetzpunkte(std::move(vertices));
    if (overlaps) surface->attach_schnittdef(std::move(overlaps));
    if (peek() == IliToken::LINEATTR) {
        std::unique_ptr<AttrDef> lineAttributes = parseLineAttributes();
        surface->attach_linattrDef(std::move(lineAttributes));
    }
    return surface;
}

// LineAttributes = LINEATTR '=' Attribute { Attribute } [ Identification ] END .
// Line attributes are a flat list: a surface inside a LINEATTR section may not have line
// attributes of its own, since the lines of its boundary would have nowhere to go.
std::unique_ptr<AttrDef> IliParser::parseLineAttributes() {
    // savedAttrDef_ has room for one outer list only, which is enough because nesting is refused
    // before it could be overwritten.
    if (inLineAttributes_) fail("Syntaxfehler: LINEATTR innerhalb von LINEATTR");
    expect(IliToken::LINEATTR);
    expect(IliToken::Equals);
    // currentAttrDef_ points to the new list while the section is read and goes back to the outer
    // one after END. The pointer does not own the list; attrdef does until it is returned.
    savedAttrDef_ = currentAttrDef_;
    std::unique_ptr<AttrDef> attrdef = factory_.createAttrDef();
    currentAttrDef_ = attrdef.get();
    inLineAttributes_ = true;
    // At least one attribute is required; further ones are recognised by a Name as the next token.
    do {
        parseAttribute();
    } while (peek() == IliToken::Name);
    if (peek() == IliToken::NO || peek() == IliToken::IDENT) parseIdentification();
    expect(IliToken::END);
    currentAttrDef_ = savedAttrDef_;
    savedAttrDef_ = nullptr;
    inLineAttributes_ = false;
    return attrdef;
}

// FormSpec = WITH '(' LineForm { ',' LineForm } ')' .   LineForm = STRAIGHTS | ARCS | Explanation .
std::unique_ptr<Form> IliParser::parseFormSpec() {
    expect(IliToken::WITH);
    std::unique_ptr<Form> form = factory_.createForm();
    currentForm_ = form.get();
    expect(IliToken::LParen);
    do {
        switch (peek()) {
            case IliToken::STRAIGHTS:
                // formen is a set of bits, 1 for straights and 2 for arcs, so a repeated keyword
                // changes nothing.
                currentForm_->formen |= 1;
                break;
            case IliToken::ARCS:
                currentForm_->formen |= 2;
                break;
            case IliToken::Explanation: {
                std::unique_ptr<FormCmt> comment = factory_.createFormCmt();
                // The explanation is only peeked at this point; the shared consume below takes it,
                // as it does the two keywords.
                comment->erklaerung = tokenText_;
                currentForm_->add_formcmt(std::move(comment));
                break;
            }
            default:
                fail();
        }
        consume();
    } while (accept(IliToken::Comma));
    expect(IliToken::RParen);
    currentForm_ = nullptr;
    return form;
}

// VertexSpec = VERTEX ( Coord2 | Coord3 | Name ) [ BASE Explanation ] .
std::unique_ptr<Stuetzpunkte> IliParser::parseVertexSpec() {
    expect(IliToken::VERTEX);
    std::unique_ptr<Stuetzpunkte> vertices;
    // Coordinates given in place are wrapped in a LokalAttribut, so koordtyp gets the same kind of
    // holder as for a named domain.
    if (peek() == IliToken::COORD2 || peek() == IliToken::COORD3) {
        std::unique_ptr<Attributtyp> coord = parseCoord();
        std::unique_ptr<LokalAttribut> local = factory_.createLokalAttribut();
        local->attach_direct(std::move(coord));
        vertices = factory_.createStuetzpunkte();
        vertices->attach_koordtyp(std::move(local));
    } else {
        std::string name = expectName();
        vertices = factory_.createStuetzpunkte();
        std::unique_ptr<LokalAttribut> local = domainReference(name);
        vertices->attach_koordtyp(std::move(local));
    }
    std::string base;
    if (accept(IliToken::BASE)) {
        expect(IliToken::Explanation);
        // tokenText_ still holds the explanation after expect, but only until the next token is
        // read, so it is copied before any further peek.
        base = tokenText_;
    }
    vertices->basis = std::move(base);
    return vertices;
}

// Overlaps = WITHOUT OVERLAPS '>' Const .
std::unique_ptr<SchnittDef> IliParser::parseOverlaps() {
    expect(IliToken::WITHOUT);
    expect(IliToken::OVERLAPS);
    expect(IliToken::Greater);
    const double value = expectConst();
    std::unique_ptr<SchnittDef> overlaps = factory_.createSchnittDef();
    overlaps->ueberlappung = value;
    return overlaps;
}
