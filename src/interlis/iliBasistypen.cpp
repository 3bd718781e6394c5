// The simple attribute types and the enumeration with its elements.
#include "interlis/iliAssoc.h"
#include "interlis/iliDatDef.h"

using namespace ili_assoc;

Attributtyp::Attributtyp() = default;
Attributtyp::~Attributtyp() = default;
Basistyp::Basistyp() = default;
Basistyp::~Basistyp() = default;
Koord2::Koord2() = default;
Koord2::~Koord2() = default;
Koord3::Koord3() = default;
Koord3::~Koord3() = default;
Laenge::Laenge() = default;
Laenge::~Laenge() = default;
Flaechenmass::Flaechenmass() = default;
Flaechenmass::~Flaechenmass() = default;
Winkel::Winkel() = default;
Winkel::~Winkel() = default;
Bereich::Bereich() = default;
Bereich::~Bereich() = default;
Text::Text() = default;
Text::~Text() = default;
Datum::Datum() = default;
Datum::~Datum() = default;
HorizAlignment::HorizAlignment() = default;
HorizAlignment::~HorizAlignment() = default;
VertAlignment::VertAlignment() = default;
VertAlignment::~VertAlignment() = default;

Aufzaehlung::Aufzaehlung() = default;

namespace {
// Moves the nested enumerations of the elements into `nested`, each cut loose from its element.
void takeNested(std::vector<std::unique_ptr<Element>>& elemente,
                std::vector<std::unique_ptr<Aufzaehlung>>& nested) {
    for (std::unique_ptr<Element>& e : elemente) {
        if (!e->unterAufzaehlung) continue;
        e->unterAufzaehlung->element = nullptr;
        nested.push_back(std::move(e->unterAufzaehlung));
    }
}
}  // namespace

Aufzaehlung::~Aufzaehlung() {
    // Nested enumerations are deleted one after the other here, not each from within its
    // parent's destructor: a deeply nested enumeration would take stack for every level.
    std::vector<std::unique_ptr<Aufzaehlung>> nested;
    takeNested(elemente, nested);
    deleteParts(elemente, &Element::aufzaehlung);
    if (element) (void)element->unterAufzaehlung.release();
    while (!nested.empty()) {
        std::unique_ptr<Aufzaehlung> sub = std::move(nested.back());
        nested.pop_back();
        takeNested(sub->elemente, nested);
        sub.reset();
    }
}

void Aufzaehlung::add_element(std::unique_ptr<Element>&& e) {
    e->aufzaehlung = this;
    elemente.push_back(std::move(e));
}

Element::Element() = default;

Element::~Element() {
    if (aufzaehlung) eraseAll(aufzaehlung->elemente, this);
    if (unterAufzaehlung) unterAufzaehlung->element = nullptr;
}

void Element::attach_unterAufzaehlung(std::unique_ptr<Aufzaehlung>&& sub) {
    if (unterAufzaehlung)
        alreadyAttached("unterAufzaehlung", "Element", "attach_unterAufzaehlung", __LINE__);
    unterAufzaehlung = std::move(sub);
    unterAufzaehlung->element = this;
}
