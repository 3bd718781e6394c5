#include "interlis/iliDatDef.h"

namespace {

// Polylines qualify whether written in place or reached through a domain; surfaces and areas
// carry their lines in tables of their own and do not.
bool isPolyline(const Attribut* attr) {
    if (!attr->has_lokalattribut()) return false;
    return dynamic_cast<const Linientyp*>(attr->lokalattribut->find_typ()) != nullptr;
}

}  // namespace

LinAttrIt::LinAttrIt(const AttrDef& attrdef)
    : attribute_(attrdef.attribute), position_(attrdef.attribute.size()) {}

LinAttrIt::~LinAttrIt() = default;

void LinAttrIt::first() {
    position_ = 0;
    skipToPolyline();
}

void LinAttrIt::next() {
    if (position_ < attribute_.size()) ++position_;
    skipToPolyline();
}

Attribut* LinAttrIt::current() const {
    return position_ < attribute_.size() ? attribute_[position_] : nullptr;
}

void LinAttrIt::skipToPolyline() {
    while (position_ < attribute_.size() && !isPolyline(attribute_[position_])) ++position_;
}
