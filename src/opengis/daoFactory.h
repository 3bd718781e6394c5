// The factory of a model read for a conversion: tables, relations and every attribute type
// come as their database-side classes; everything else as the model's own.
#pragma once

#include "interlis/iliDatDef.h"

class daoFactory : public DatenDefinitionFactory {
public:
    Tabelle* createTabelle() override;
    BezAttribut* createBezAttribut() override;
    Koord2* createKoord2() override;
    Koord3* createKoord3() override;
    Laenge* createLaenge() override;
    Flaechenmass* createFlaechenmass() override;
    Winkel* createWinkel() override;
    Text* createText() override;
    Bereich* createBereich() override;
    HorizAlignment* createHorizAlignment() override;
    VertAlignment* createVertAlignment() override;
    Aufzaehlung* createAufzaehlung() override;
    Datum* createDatum() override;
    Linientyp* createLinientyp() override;
    Gebiet* createGebiet() override;
    Einzelflaeche* createEinzelflaeche() override;
};
