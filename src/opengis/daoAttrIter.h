// Walks the attributes of a table (or of one of its identifications) together with their
// database-side objects, which are looked up once when the walk is made.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

class Attribut;
class AttrDef;
class IdentDef;
class daoAttribut;

class daoAttrIter {
public:
    explicit daoAttrIter(const AttrDef& attrdef);
    explicit daoAttrIter(const IdentDef& identdef);
    virtual ~daoAttrIter() = default;

    void first() { position_ = 0; }
    void next() { ++position_; }
    bool isValid() const { return position_ < entries_.size(); }
    // The attribute and its database-side object (null for a model not read for a database).
    std::pair<Attribut*, daoAttribut*> current() const { return entries_[position_]; }

    const std::vector<std::pair<Attribut*, daoAttribut*>>& entries() const { return entries_; }

private:
    void add(Attribut* attribute);

    std::vector<std::pair<Attribut*, daoAttribut*>> entries_;
    std::size_t position_ = 0;
};
