/*
 * Fills the entries in the order the definition lists its attributes, so a position in entries()
 * identifies the same attribute for the whole walk.
 */
#include "opengis/daoAttrIter.h"

#include "interlis/iliDatDef.h"
#include "opengis/daoTypes.h"

daoAttrIter::daoAttrIter(const AttrDef& attrdef) {
    entries_.reserve(attrdef.attribute.size());
    for (Attribut* a : partsOf(attrdef.attribute)) add(a);
}

daoAttrIter::daoAttrIter(const IdentDef& identdef) {
    entries_.reserve(identdef.attribute.size());
    for (Attribut* a : identdef.attribute) add(a);
}

void daoAttrIter::add(Attribut* attribute) {
    entries_.emplace_back(attribute, daoAttributOf(*attribute));
}
