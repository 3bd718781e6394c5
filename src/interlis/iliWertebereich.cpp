// Named domains: the map of one DOMAIN section, the domain itself and the references to it.
#include "interlis/iliAssoc.h"
#include "interlis/iliDatDef.h"

using namespace ili_assoc;

WertebereichDefMap::WertebereichDefMap() = default;
WertebereichDefMap::~WertebereichDefMap() = default;

void WertebereichDefMap::add_wertebereichdef(const std::string& key,
                                             std::unique_ptr<WertebereichDef>&& wertebereichdef) {
    // Tested before the move, so on a duplicate key the caller's pointer still owns its domain;
    // emplace alone would silently keep the first entry.
    if (wertebereichdefs.count(key))
        fail(1, "Wertebereich <" + key + "> ist doppelt definiert", "WertebereichDefMap",
             "add_wertebereichdef", __LINE__);
    wertebereichdefs.emplace(key, std::move(wertebereichdef));
}

WertebereichDef& WertebereichDefMap::get_wertebereichdef(const std::string& key) const {
    auto it = wertebereichdefs.find(key);
    // Relies on fail not returning, or end() would be dereferenced; has_wertebereichdef answers
    // the same question without failing.
    if (it == wertebereichdefs.end())
        fail(2, "Wertebereich <" + key + "> ist nicht definiert", "WertebereichDefMap",
             "get_wertebereichdef", __LINE__);
    return *it->second;
}

bool WertebereichDefMap::has_wertebereichdef(const std::string& key) const {
    return wertebereichdefs.count(key) != 0;
}

WertebereichDef::WertebereichDef() = default;

WertebereichDef::~WertebereichDef() {
    // A reference can outlive its domain: clearing Definition makes get_Definition fail instead of
    // following a dead pointer, and keeps ~Wertebereich from erasing in a destroyed container.
    for (Wertebereich* user : benutzer) user->Definition = nullptr;
}

void WertebereichDef::attach_attributtyp(std::unique_ptr<Attributtyp>&& typ) {
    // A null typ leaves the slot empty, so a later attach still succeeds.
    if (attributtyp)
        alreadyAttached("attributtyp", "WertebereichDef", "attach_attributtyp", __LINE__);
    attributtyp = std::move(typ);
}

Attributtyp& WertebereichDef::get_attributtyp() const {
    if (!attributtyp) notAttached("attributtyp", "WertebereichDef", "get_attributtyp", __LINE__);
    return *attributtyp;
}

Wertebereich::Wertebereich() = default;

Wertebereich::~Wertebereich() {
    if (Definition) Definition->benutzer.erase(userEntry_);
}

void Wertebereich::attach_Definition(WertebereichDef* definition) {
    if (Definition) alreadyAttached("Definition", "Wertebereich", "attach_Definition", __LINE__);
    Definition = definition;
    // The reference keeps its own position in benutzer, so its destructor can erase it without a
    // search; this needs a container whose iterators survive other insertions and erasures.
    // definition must not be null.
    userEntry_ = definition->benutzer.insert(definition->benutzer.end(), this);
}

WertebereichDef& Wertebereich::get_Definition() const {
    if (!Definition) notAttached("Definition", "Wertebereich", "get_Definition", __LINE__);
    return *Definition;
}
