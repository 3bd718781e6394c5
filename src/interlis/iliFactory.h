// Every object of the model structure is created here. The model reader never constructs one
// itself, so a subclass of the factory can replace any model class by a subclass of its own
// (the database side does this for tables, relations and types). Each operation returns a new
// object that the caller owns.
#pragma once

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

    virtual DatenModell* createDatenModell();
    virtual WertebereichDef* createWertebereichDef();
    virtual Thema* createThema();
    virtual Tabelle* createTabelle();
    virtual TransferDef* createTransferDef();
    virtual IdentDef* createIdentDef();
    virtual Attribut* createAttribut();
    virtual Auswertung* createAuswertung();
    virtual Sicht* createSicht();
    virtual Format* createFormat();
    virtual Kodierung* createKodierung();
    virtual BezAttribut* createBezAttribut();
    virtual LokalAttribut* createLokalAttribut();
    virtual AttrDef* createAttrDef();
    virtual WertebereichDefMap* createWertebereichDefMap();
    virtual TransferID* createTransferID();
    virtual Koord2* createKoord2();
    virtual Koord3* createKoord3();
    virtual Laenge* createLaenge();
    virtual Flaechenmass* createFlaechenmass();
    virtual Winkel* createWinkel();
    virtual Text* createText();
    virtual Bereich* createBereich();
    virtual HorizAlignment* createHorizAlignment();
    virtual VertAlignment* createVertAlignment();
    virtual Aufzaehlung* createAufzaehlung();
    virtual Datum* createDatum();
    virtual Element* createElement();
    virtual Linientyp* createLinientyp();
    virtual FormCmt* createFormCmt();
    virtual SchnittDef* createSchnittDef();
    virtual Wertebereich* createWertebereich();
    virtual Stuetzpunkte* createStuetzpunkte();
    virtual Form* createForm();
    virtual Gebiet* createGebiet();
    virtual Einzelflaeche* createEinzelflaeche();
};
