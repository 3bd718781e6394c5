#include "interlis/iliDatDef.h"

namespace {

// Polylines qualify whether written in place or reached through a domain; surfaces and areas
// carry their lines in tables of their own and do not.
bool isPolyline(const Attribut* attr) {
    if (!attr->has_lokalattribut()) return false;
    return dynamic_cast<const Linientyp*>(attr->lokalattribut->find_typ()) != nullptr;
}

}  // namespace

// The polylines are picked once: the walk runs for every object of a table.
LinAttrIt::LinAttrIt(const AttrDef& attrdef) {
    for (Attribut* attr : partsOf(attrdef.attribute))
        if (isPolyline(attr)) attribute_.push_back(attr);
    position_ = attribute_.size();
}

LinAttrIt::~LinAttrIt() = default;

void LinAttrIt::first() { position_ = 0; }

void LinAttrIt::next() {
    if (position_ < attribute_.size()) ++position_;
}

Attribut* LinAttrIt::current() const {
    return position_ < attribute_.size() ? attribute_[position_] : nullptr;
}
