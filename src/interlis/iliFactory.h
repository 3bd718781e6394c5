// Every object of the model structure is created here. The model reader never constructs one
// itself, so a subclass of the factory can replace any model class by a subclass of its own
// (the database side does this for tables, relations and types). Each operation returns a new
// object for the caller to own.
#pragma once

#include <memory>

#include "interlis/iliModel.h"
#include "interlis/iliTypes.h"

// Every class the factory creates, for code that does the same for each of them:
// KV_MODEL_CLASSES(X) expands X(Class) once per class, in the order of the factory below.
// clang-format off
#define KV_MODEL_CLASSES(X)                                                                     \
    X(DatenModell) X(WertebereichDef) X(Thema) X(Tabelle) X(TransferDef) X(IdentDef)           \
    X(Attribut) X(Auswertung) X(Sicht) X(Format) X(Kodierung) X(BezAttribut) X(LokalAttribut)  \
    X(AttrDef) X(WertebereichDefMap) X(TransferID) X(Koord2) X(Koord3) X(Laenge)               \
    X(Flaechenmass) X(Winkel) X(Text) X(Bereich) X(HorizAlignment) X(VertAlignment)            \
    X(Aufzaehlung) X(Datum) X(Element) X(Linientyp) X(FormCmt) X(SchnittDef) X(Wertebereich)   \
    X(Stuetzpunkte) X(Form) X(Gebiet) X(Einzelflaeche)
// clang-format on

class DatenDefinitionFactory {
public:
    DatenDefinitionFactory();
    virtual ~DatenDefinitionFactory();

    virtual std::unique_ptr<DatenModell> createDatenModell();
    virtual std::unique_ptr<WertebereichDef> createWertebereichDef();
    virtual std::unique_ptr<Thema> createThema();
    virtual std::unique_ptr<Tabelle> createTabelle();
    virtual std::unique_ptr<TransferDef> createTransferDef();
    virtual std::unique_ptr<IdentDef> createIdentDef();
    virtual std::unique_ptr<Attribut> createAttribut();
    virtual std::unique_ptr<Auswertung> createAuswertung();
    virtual std::unique_ptr<Sicht> createSicht();
    virtual std::unique_ptr<Format> createFormat();
    virtual std::unique_ptr<Kodierung> createKodierung();
    virtual std::unique_ptr<BezAttribut> createBezAttribut();
    virtual std::unique_ptr<LokalAttribut> createLokalAttribut();
    virtual std::unique_ptr<AttrDef> createAttrDef();
    virtual std::unique_ptr<WertebereichDefMap> createWertebereichDefMap();
    virtual std::unique_ptr<TransferID> createTransferID();
    virtual std::unique_ptr<Koord2> createKoord2();
    virtual std::unique_ptr<Koord3> createKoord3();
    virtual std::unique_ptr<Laenge> createLaenge();
    virtual std::unique_ptr<Flaechenmass> createFlaechenmass();
    virtual std::unique_ptr<Winkel> createWinkel();
    virtual std::unique_ptr<Text> createText();
    virtual std::unique_ptr<Bereich> createBereich();
    virtual std::unique_ptr<HorizAlignment> createHorizAlignment();
    virtual std::unique_ptr<VertAlignment> createVertAlignment();
    virtual std::unique_ptr<Aufzaehlung> createAufzaehlung();
    virtual std::unique_ptr<Datum> createDatum();
    virtual std::unique_ptr<Element> createElement();
    virtual std::unique_ptr<Linientyp> createLinientyp();
    virtual std::unique_ptr<FormCmt> createFormCmt();
    virtual std::unique_ptr<SchnittDef> createSchnittDef();
    virtual std::unique_ptr<Wertebereich> createWertebereich();
    virtual std::unique_ptr<Stuetzpunkte> createStuetzpunkte();
    virtual std::unique_ptr<Form> createForm();
    virtual std::unique_ptr<Gebiet> createGebiet();
    virtual std::unique_ptr<Einzelflaeche> createEinzelflaeche();
};
