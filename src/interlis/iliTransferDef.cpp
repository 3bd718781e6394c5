// TransferDef and the transfer-level parts: format, coding, TID kind, evaluation and view.
#include "interlis/iliAssoc.h"
#include "interlis/iliDatDef.h"

using namespace ili_assoc;

TransferDef::TransferDef() = default;

// The back pointers are cleared first so that the destructors of format, coding, evaluation and
// view skip their release step and do not reach into an owner that is being destroyed.
TransferDef::~TransferDef() {
    // The model goes first: its attributes may still refer to transfer-level domains, and a
    // subclass destructor may look at them.
    if (datenmodell) datenmodell->transferdef = nullptr;
    if (auswertung) auswertung->transferdef = nullptr;
    if (sicht) sicht->transferdef = nullptr;
    if (format) format->transferdef = nullptr;
    if (kodierung) kodierung->transferdef = nullptr;
    datenmodell.reset();
    auswertung.reset();
    sicht.reset();
    format.reset();
    kodierung.reset();
    wertebereichdefmap.reset();
}

// Takes ownership and sets the back pointer. The slot is meant to be filled once, and the argument
// must not be null, since it is dereferenced right after the move.
void TransferDef::attach_datenmodell(std::unique_ptr<DatenModell>&& model) {
    if (datenmodell) alreadyAttached("datenmodell", "TransferDef", "attach_datenmodell", __LINE__);
    datenmodell = std::move(model);
    datenmodell->transferdef = this;
}

// The model stays owned by the TransferDef; asking before one is attached is reported through
// notAttached.
DatenModell& TransferDef::get_datenmodell() const {
    if (!datenmodell) notAttached("datenmodell", "TransferDef", "get_datenmodell", __LINE__);
    return *datenmodell;
}

void TransferDef::attach_auswertung(std::unique_ptr<Auswertung>&& part) {
    if (auswertung) alreadyAttached("auswertung", "TransferDef", "attach_auswertung", __LINE__);
    auswertung = std::move(part);
    auswertung->transferdef = this;
}

void TransferDef::attach_sicht(std::unique_ptr<Sicht>&& part) {
    if (sicht) alreadyAttached("sicht", "TransferDef", "attach_sicht", __LINE__);
    sicht = std::move(part);
    sicht->transferdef = this;
}

void TransferDef::attach_format(std::unique_ptr<Format>&& part) {
    if (format) alreadyAttached("format", "TransferDef", "attach_format", __LINE__);
    format = std::move(part);
    format->transferdef = this;
}

void TransferDef::attach_kodierung(std::unique_ptr<Kodierung>&& part) {
    if (kodierung) alreadyAttached("kodierung", "TransferDef", "attach_kodierung", __LINE__);
    kodierung = std::move(part);
    kodierung->transferdef = this;
}

// Unlike the other parts, the map gets no back pointer, so the destructor has none to clear for
// it.
void TransferDef::attach_wertebereichdefmap(std::unique_ptr<WertebereichDefMap>&& map) {
    if (wertebereichdefmap)
        alreadyAttached("wertebereichdefmap", "TransferDef", "attach_wertebereichdefmap", __LINE__);
    wertebereichdefmap = std::move(map);
}

// The outermost level: without a map the name is plainly undefined; with one, the map's own
// not-found failure is what the caller sees.
WertebereichDef& TransferDef::findWertebereich(const std::string& name) const {
    if (!wertebereichdefmap)
        failIli(3, "Wertebereich <" + name + "> nicht definiert", "TransferDef", "findWertebereich",
                __LINE__);
    return wertebereichdefmap->get_wertebereichdef(name);
}

Format::Format() = default;
// A part deleted on its own takes itself out of its owner. It uses release because reset would
// delete the object a second time while its destructor is running.
Format::~Format() {
    if (transferdef) transferdef->format.release();
}

Kodierung::Kodierung() = default;
// Both links are cut: the owner gives up this object, and the TransferID loses its back pointer
// before the transferid member is destroyed after this body, so its destructor does not call back
// into this one.
Kodierung::~Kodierung() {
    if (transferdef) transferdef->kodierung.release();
    if (transferid) transferid->kodierung = nullptr;
}

void Kodierung::attach_transferid(std::unique_ptr<TransferID>&& part) {
    if (transferid) alreadyAttached("transferid", "Kodierung", "attach_transferid", __LINE__);
    transferid = std::move(part);
    transferid->kodierung = this;
}

TransferID::TransferID() = default;
TransferID::~TransferID() {
    if (kodierung) kodierung->transferid.release();
}

Auswertung::Auswertung() = default;
Auswertung::~Auswertung() {
    if (transferdef) transferdef->auswertung.release();
}

Sicht::Sicht() = default;
// The release runs only when the view is destroyed while still attached; TransferDef's own
// destructor has set transferdef to null by then.
Sicht::~Sicht() {
    if (transferdef) transferdef->sicht.release();
}
