#include "opengis/daoFactory.h"

#include "opengis/daoTypes.h"

Tabelle* daoFactory::createTabelle() { return new daoTabelle(); }
BezAttribut* daoFactory::createBezAttribut() { return new daoBezAttribut(); }
Koord2* daoFactory::createKoord2() { return new daoKoord2(); }
Koord3* daoFactory::createKoord3() { return new daoKoord3(); }
Laenge* daoFactory::createLaenge() { return new daoLaenge(); }
Flaechenmass* daoFactory::createFlaechenmass() { return new daoFlaechenmass(); }
Winkel* daoFactory::createWinkel() { return new daoWinkel(); }
Text* daoFactory::createText() { return new daoText(); }
Bereich* daoFactory::createBereich() { return new daoBereich(); }
HorizAlignment* daoFactory::createHorizAlignment() { return new daoHorizAlignment(); }
VertAlignment* daoFactory::createVertAlignment() { return new daoVertAlignment(); }
Aufzaehlung* daoFactory::createAufzaehlung() { return new daoAufzaehlung(); }
Datum* daoFactory::createDatum() { return new daoDatum(); }
Linientyp* daoFactory::createLinientyp() { return new daoLinientyp(); }
Gebiet* daoFactory::createGebiet() { return new daoGebiet(); }
Einzelflaeche* daoFactory::createEinzelflaeche() { return new daoEinzelflaeche(); }
