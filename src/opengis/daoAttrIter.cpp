#include "opengis/daoAttrIter.h"

#include "interlis/iliDatDef.h"
#include "opengis/daoTypes.h"

daoAttrIter::daoAttrIter(const AttrDef& attrdef) { fill(attrdef.attribute); }
daoAttrIter::daoAttrIter(const IdentDef& identdef) { fill(identdef.attribute); }

void daoAttrIter::fill(const std::vector<Attribut*>& attributes) {
    entries_.reserve(attributes.size());
    for (Attribut* a : attributes) entries_.emplace_back(a, daoAttributOf(*a));
}
