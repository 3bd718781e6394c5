// Polylines, surfaces and areas, and the parts that describe their lines.
#include "interlis/iliAssoc.h"
#include "interlis/iliDatDef.h"

using namespace ili_assoc;

// Builds and takes apart the ownership links between line and surface types and the parts that
// describe their lines. Each attach_ method moves a part into an empty slot and, for points,
// intersection rule and form, points the part back at its owner. Destructors undo the link from
// whichever side goes first: an owner clears its parts' back pointers, a part releases itself from
// its owner's slot.
Linientyp::Linientyp() = default;

Linientyp::~Linientyp() {
    // The members are destroyed after this body, so each part then finds a null back pointer and
    // leaves the dying owner's slot alone.
    if (stuetzpunkte) stuetzpunkte->linientyp = nullptr;
    if (schnittdef) schnittdef->linientyp = nullptr;
    if (form) form->linientyp = nullptr;
}

// The occupied slot is refused before the move, so the caller still holds the part. The part must
// not be null, as its back pointer is written at once.
void Linientyp::attach_stuetzpunkte(std::unique_ptr<Stuetzpunkte>&& part) {
    if (stuetzpunkte) alreadyAttached("stuetzpunkte", "Linientyp", "attach_stuetzpunkte", __LINE__);
    stuetzpunkte = std::move(part);
    stuetzpunkte->linientyp = this;
}

void Linientyp::attach_schnittdef(std::unique_ptr<SchnittDef>&& part) {
    if (schnittdef) alreadyAttached("schnittdef", "Linientyp", "attach_schnittdef", __LINE__);
    schnittdef = std::move(part);
    schnittdef->linientyp = this;
}

void Linientyp::attach_form(std::unique_ptr<Form>&& part) {
    if (form) alreadyAttached("form", "Linientyp", "attach_form", __LINE__);
    form = std::move(part);
    form->linientyp = this;
}

Flaechentyp::Flaechentyp() = default;

Flaechentyp::~Flaechentyp() {
    if (stuetzpunkte) stuetzpunkte->flaechentyp = nullptr;
    if (schnittdef) schnittdef->flaechentyp = nullptr;
    if (form) form->flaechentyp = nullptr;
}

void Flaechentyp::attach_stuetzpunkte(std::unique_ptr<Stuetzpunkte>&& part) {
    if (stuetzpunkte)
        alreadyAttached("stuetzpunkte", "Flaechentyp", "attach_stuetzpunkte", __LINE__);
    stuetzpunkte = std::move(part);
    stuetzpunkte->flaechentyp = this;
}

// AttrDef keeps no pointer to its surface type, so there is no link to set here or to clear in the
// destructor.
void Flaechentyp::attach_linattrDef(std::unique_ptr<AttrDef>&& part) {
    if (linattrDef) alreadyAttached("linattrDef", "Flaechentyp", "attach_linattrDef", __LINE__);
    linattrDef = std::move(part);
}

void Flaechentyp::attach_schnittdef(std::unique_ptr<SchnittDef>&& part) {
    if (schnittdef) alreadyAttached("schnittdef", "Flaechentyp", "attach_schnittdef", __LINE__);
    schnittdef = std::move(part);
    schnittdef->flaechentyp = this;
}

void Flaechentyp::attach_form(std::unique_ptr<Form>&& part) {
    if (form) alreadyAttached("form", "Flaechentyp", "attach_form", __LINE__);
    form = std::move(part);
    form->flaechentyp = this;
}

Einzelflaeche::Einzelflaeche() = default;
Einzelflaeche::~Einzelflaeche() = default;
Gebiet::Gebiet() = default;
Gebiet::~Gebiet() = default;

Form::Form() = default;

Form::~Form() {
    // Still set only when the form is deleted on its own; release() empties the owner's slot
    // without deleting this form a second time.
    if (linientyp) (void)linientyp->form.release();
    if (flaechentyp) (void)flaechentyp->form.release();
    deleteParts(kommentare, &FormCmt::form);
}

void Form::add_formcmt(std::unique_ptr<FormCmt>&& kommentar) {
    kommentar->form = this;
    kommentare.push_back(std::move(kommentar));
}

FormCmt::FormCmt() = default;

FormCmt::~FormCmt() {
    // A null form means there is no list to leave.
    if (form) eraseAll(form->kommentare, this);
}

Stuetzpunkte::Stuetzpunkte() = default;

Stuetzpunkte::~Stuetzpunkte() {
    if (linientyp) (void)linientyp->stuetzpunkte.release();
    if (flaechentyp) (void)flaechentyp->stuetzpunkte.release();
}

void Stuetzpunkte::attach_koordtyp(std::unique_ptr<LokalAttribut>&& part) {
    if (koordtyp) alreadyAttached("koordtyp", "Stuetzpunkte", "attach_koordtyp", __LINE__);
    koordtyp = std::move(part);
}

SchnittDef::SchnittDef() = default;

SchnittDef::~SchnittDef() {
    if (linientyp) (void)linientyp->schnittdef.release();
    if (flaechentyp) (void)flaechentyp->schnittdef.release();
}
