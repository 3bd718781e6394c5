// AttrDef, IdentDef, Attribut and the two kinds of attribute content (typed or relation).
#include <algorithm>

#include "interlis/iliAssoc.h"
#include "interlis/iliDatDef.h"

using namespace ili_assoc;

AttrDef::AttrDef() = default;

AttrDef::~AttrDef() {
    // Identifications first: they only refer to the attributes, which are still alive then.
    deleteParts(identdefs, &IdentDef::attrdef);
    // The identifications deleted above have cleared each identdef link that still named them, and
    // deleteParts clears attrdef, so Attribut's destructor does not reach back into lists that are
    // being torn down.
    deleteParts(attribute, &Attribut::attrdef);
}

// Takes ownership. The back link is set before the move because the parameter is empty afterwards,
// so a null part must not be passed. Names are not compared here: with two equal names,
// findAttribut returns the one added first.
void AttrDef::add_attribut(std::unique_ptr<Attribut>&& attribut) {
    attribut->attrdef = this;
    attribute.push_back(std::move(attribut));
}

void AttrDef::add_identdef(std::unique_ptr<IdentDef>&& identdef) {
    identdef->attrdef = this;
    identdefs.push_back(std::move(identdef));
}

// Linear search by exact name in the order of adding. A miss throws EXili number 6; hasAttribut
// answers the same question without throwing.
Attribut& AttrDef::findAttribut(const std::string& name) const {
    for (const auto& attr : attribute)
        if (attr->name == name) return *attr;
    failIli(6, "kein Attribut <" + name + "> definiert", "AttrDef", "findAttribut", __LINE__);
}

bool AttrDef::hasAttribut(const std::string& name) const {
    return std::any_of(attribute.begin(), attribute.end(),
                       [&](const std::unique_ptr<Attribut>& attr) { return attr->name == name; });
}

IdentDef::IdentDef() = default;

IdentDef::~IdentDef() {
    // The link is null when AttrDef's destructor is deleting its parts. Otherwise the owner's
    // entry is released and dropped here, so that this object is not deleted a second time.
    if (attrdef) eraseAll(attrdef->identdefs, this);
    // An attribute listed here may since have been listed by a later identification; that
    // link is still good and stays.
    for (Attribut* attr : attribute)
        if (attr->identdef == this) attr->identdef = nullptr;
}

// The list does not own the attribute. If identifications A and B list the same one in that order,
// both lists hold it, but its identdef names B only.
void IdentDef::add_attribut(Attribut* attribut) {
    attribute.push_back(attribut);
    attribut->identdef = this;
}

Attribut::Attribut() = default;

Attribut::~Attribut() {
    // The back pointer names only the last identification that listed this attribute; earlier
    // ones of the same definition list it too and must not keep a dangling entry.
    if (attrdef) {
        eraseAll(attrdef->attribute, this);
        for (const auto& ident : attrdef->identdefs) eraseAll(ident->attribute, this);
    }
    // Covers an identification that the loop above did not reach, for instance one not yet added
    // to a definition. Where the loop already removed the entry, this finds nothing.
    if (identdef) eraseAll(identdef->attribute, this);
}

// Can be set once. The check comes before the move, so when it throws the caller still owns the
// part; the other attach methods taking a unique_ptr here work the same way.
void Attribut::attach_lokalattribut(std::unique_ptr<LokalAttribut>&& part) {
    if (lokalattribut)
        alreadyAttached("lokalattribut", "Attribut", "attach_lokalattribut", __LINE__);
    lokalattribut = std::move(part);
}

LokalAttribut& Attribut::get_lokalattribut() const {
    if (!lokalattribut) notAttached("lokalattribut", "Attribut", "get_lokalattribut", __LINE__);
    return *lokalattribut;
}

void Attribut::attach_bezattribut(std::unique_ptr<BezAttribut>&& part) {
    if (bezattribut) alreadyAttached("bezattribut", "Attribut", "attach_bezattribut", __LINE__);
    bezattribut = std::move(part);
}

BezAttribut& Attribut::get_bezattribut() const {
    if (!bezattribut) notAttached("bezattribut", "Attribut", "get_bezattribut", __LINE__);
    return *bezattribut;
}

LokalAttribut::LokalAttribut() = default;
LokalAttribut::~LokalAttribut() = default;

void LokalAttribut::attach_direct(std::unique_ptr<Attributtyp>&& typ) {
    if (direct) alreadyAttached("direct", "LokalAttribut", "attach_direct", __LINE__);
    direct = std::move(typ);
}

void LokalAttribut::attach_indirect(std::unique_ptr<Wertebereich>&& wertebereich) {
    if (indirect) alreadyAttached("indirect", "LokalAttribut", "attach_indirect", __LINE__);
    indirect = std::move(wertebereich);
}

// A directly attached type wins over a named domain; otherwise the type comes from the domain
// definition that indirect refers to. With neither set, the error names the role "indirect".
Attributtyp& LokalAttribut::get_typ() const {
    if (direct) return *direct;
    if (!indirect) notAttached("indirect", "LokalAttribut", "get_typ", __LINE__);
    return indirect->get_Definition().get_attributtyp();
}

// The same lookup as get_typ for callers that can do without a type: a link missing along the way
// gives null instead of an exception. The pointer returned stays owned by the model.
Attributtyp* LokalAttribut::find_typ() const {
    if (direct) return direct.get();
    if (!indirect || !indirect->Definition) return nullptr;
    return indirect->Definition->attributtyp.get();
}

BezAttribut::BezAttribut() = default;
BezAttribut::~BezAttribut() = default;

// Keeps a bare pointer and takes no ownership, so the table must outlive the use of
// get_Definition.
void BezAttribut::attach_Definition(Tabelle* tabelle) {
    if (Definition) alreadyAttached("Definition", "BezAttribut", "attach_Definition", __LINE__);
    Definition = tabelle;
}

Tabelle& BezAttribut::get_Definition() const {
    if (!Definition) notAttached("Definition", "BezAttribut", "get_Definition", __LINE__);
    return *Definition;
}
