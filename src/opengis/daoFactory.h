// The factory of a model read for a conversion: tables, relations and every attribute type
// come as their database-side classes; everything else as the model's own.
#pragma once

#include "interlis/iliDatDef.h"

class daoFactory : public DatenDefinitionFactory {
public:
    std::unique_ptr<Tabelle> createTabelle() override;
    std::unique_ptr<BezAttribut> createBezAttribut() override;
    std::unique_ptr<Koord2> createKoord2() override;
    std::unique_ptr<Koord3> createKoord3() override;
    std::unique_ptr<Laenge> createLaenge() override;
    std::unique_ptr<Flaechenmass> createFlaechenmass() override;
    std::unique_ptr<Winkel> createWinkel() override;
    std::unique_ptr<Text> createText() override;
    std::unique_ptr<Bereich> createBereich() override;
    std::unique_ptr<HorizAlignment> createHorizAlignment() override;
    std::unique_ptr<VertAlignment> createVertAlignment() override;
    std::unique_ptr<Aufzaehlung> createAufzaehlung() override;
    std::unique_ptr<Datum> createDatum() override;
    std::unique_ptr<Linientyp> createLinientyp() override;
    std::unique_ptr<Gebiet> createGebiet() override;
    std::unique_ptr<Einzelflaeche> createEinzelflaeche() override;
};
