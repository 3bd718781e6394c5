// DatenModell, Thema and Tabelle: the named levels of the model and their domain lookup.
#include "interlis/iliAssoc.h"
#include "interlis/iliDatDef.h"

using namespace ili_assoc;

namespace {

// A part deleted on its own leaves its owner's keyed collection; the map entry gives up its
// ownership first so that the part is not deleted twice.
template <class T>
void leaveCollection(std::map<std::string, std::unique_ptr<T>>& collection, const T* part) {
    // Searches by address, since a part does not know the key it was stored under. It therefore
    // goes through the whole map.
    for (auto it = collection.begin(); it != collection.end();) {
        if (it->second.get() == part) {
            (void)it->second.release();
            // erase returns the following entry, so the iterator is advanced by hand only in the
            // other branch.
            it = collection.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

DatenModell::DatenModell() = default;

DatenModell::~DatenModell() {
    // The transfer definition gives up its ownership first; otherwise it would later delete this
    // model again.
    if (transferdef) transferdef->datenmodell.release();
    // With the back link cleared, a topic's destructor does not call leaveCollection, which would
    // erase from the map while clear() is working on it.
    for (auto& entry : themen) entry.second->datenmodell = nullptr;
    themen.clear();
    // Reset after the topics, so the domain definitions still exist while the topics and their
    // tables are being destroyed.
    wertebereichdefmap.reset();
}

// The duplicate check comes first: a refused topic stays with the caller, and its back link is
// untouched. The key is the caller's and is not compared with anything in the topic.
void DatenModell::add_thema(const std::string& key, std::unique_ptr<Thema>&& thema) {
    if (themen.count(key))
        fail(1, "Thema <" + key + "> ist doppelt definiert", "DatenModell", "add_thema", __LINE__);
    thema->datenmodell = this;
    themen.emplace(key, std::move(thema));
}

// A missing key throws EXassoc number 2; has_thema asks without throwing.
Thema& DatenModell::get_thema(const std::string& key) const {
    auto it = themen.find(key);
    if (it == themen.end())
        fail(2, "Thema <" + key + "> ist nicht definiert", "DatenModell", "get_thema", __LINE__);
    return *it->second;
}

bool DatenModell::has_thema(const std::string& key) const { return themen.count(key) != 0; }

void DatenModell::attach_wertebereichdefmap(std::unique_ptr<WertebereichDefMap>&& map) {
    if (wertebereichdefmap)
        alreadyAttached("wertebereichdefmap", "DatenModell", "attach_wertebereichdefmap", __LINE__);
    wertebereichdefmap = std::move(map);
}

// Middle step of the domain lookup, which goes from topic to model to transfer definition. The
// model's own map is tested with has_wertebereichdef first, so that a miss here moves on outwards
// instead of ending the search.
WertebereichDef& DatenModell::findWertebereich(const std::string& name) const {
    if (wertebereichdefmap && wertebereichdefmap->has_wertebereichdef(name))
        return wertebereichdefmap->get_wertebereichdef(name);
    // A model that belongs to no transfer definition has no outer level to ask.
    if (!transferdef)
        failIli(3, "Wertebereich <" + name + "> nicht definiert", "TransferDef", "findWertebereich",
                __LINE__);
    return transferdef->findWertebereich(name);
}

Thema::Thema() = default;

// Follows the same order as the model's destructor: leave the owner's map if still linked, cut the
// tables loose, delete them, then drop the domains. When the model deletes its topics, datenmodell
// is already null and the first step is skipped.
Thema::~Thema() {
    if (datenmodell) leaveCollection(datenmodell->themen, this);
    for (auto& entry : tabellen) entry.second->thema = nullptr;
    tabellen.clear();
    wertebereichdefmap.reset();
}

// Works as add_thema does: a duplicate key throws number 1 before the table is moved or linked, so
// the caller keeps it.
void Thema::add_tabelle(const std::string& key, std::unique_ptr<Tabelle>&& tabelle) {
    if (tabellen.count(key))
        fail(1, "Tabelle <" + key + "> ist doppelt definiert", "Thema", "add_tabelle", __LINE__);
    tabelle->thema = this;
    tabellen.emplace(key, std::move(tabelle));
}

Tabelle& Thema::get_tabelle(const std::string& key) const {
    auto it = tabellen.find(key);
    if (it == tabellen.end())
        fail(2, "Tabelle <" + key + "> ist nicht definiert", "Thema", "get_tabelle", __LINE__);
    return *it->second;
}

bool Thema::has_tabelle(const std::string& key) const { return tabellen.count(key) != 0; }

void Thema::attach_wertebereichdefmap(std::unique_ptr<WertebereichDefMap>&& map) {
    if (wertebereichdefmap)
        alreadyAttached("wertebereichdefmap", "Thema", "attach_wertebereichdefmap", __LINE__);
    wertebereichdefmap = std::move(map);
}

// Innermost step of the lookup. A domain defined in the topic hides one of the same name in the
// model, because the outer levels are asked only after a miss here.
WertebereichDef& Thema::findWertebereich(const std::string& name) const {
    if (wertebereichdefmap && wertebereichdefmap->has_wertebereichdef(name))
        return wertebereichdefmap->get_wertebereichdef(name);
    // A topic outside any model has no outer level, so the miss is final and reported here.
    if (!datenmodell)
        failIli(3, "Wertebereich <" + name + "> nicht definiert", "TransferDef", "findWertebereich",
                __LINE__);
    return datenmodell->findWertebereich(name);
}

Tabelle::Tabelle() = default;

// Applies to a table deleted on its own. When its topic is being destroyed, thema is already null
// and the map is left to the topic.
Tabelle::~Tabelle() {
    if (thema) leaveCollection(thema->tabellen, this);
}

void Tabelle::attach_attrdef(std::unique_ptr<AttrDef>&& part) {
    if (attrdef) alreadyAttached("attrdef", "Tabelle", "attach_attrdef", __LINE__);
    attrdef = std::move(part);
}

// Throws EXassoc number 4 as long as no attribute definition is attached, so the reference
// returned refers to an existing object.
AttrDef& Tabelle::get_attrdef() const {
    if (!attrdef) notAttached("attrdef", "Tabelle", "get_attrdef", __LINE__);
    return *attrdef;
}
