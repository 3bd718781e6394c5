// Every object of the model structure is created here. The model reader never constructs one
// itself, so a subclass of the factory can replace any model class by a subclass of its own
// (the database side does this for tables, relations and types). Each operation returns a new
// object that the caller owns.
#pragma once

#include "interlis/iliModel.h"
#include "interlis/iliTypes.h"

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
