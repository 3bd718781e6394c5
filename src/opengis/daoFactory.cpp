/*
 * Answers each call for a new element of a model with a fresh object of the matching dao class,
 * owned by the caller and typed as the model's base class. No state is kept, and no method depends
 * on another, so they may be called in any order. The choice of class matters later:
 * daoLayers::createNames casts the tables of a model with dynamic_cast<daoTabelle&>, which throws
 * std::bad_cast for a table that is not a daoTabelle, and finds its attributes' database side
 * through daoAttributOf.
 */
#include "opengis/daoFactory.h"

#include "opengis/daoTypes.h"

std::unique_ptr<Tabelle> daoFactory::createTabelle() { return std::make_unique<daoTabelle>(); }
std::unique_ptr<BezAttribut> daoFactory::createBezAttribut() {
    return std::make_unique<daoBezAttribut>();
}
std::unique_ptr<Koord2> daoFactory::createKoord2() { return std::make_unique<daoKoord2>(); }
std::unique_ptr<Koord3> daoFactory::createKoord3() { return std::make_unique<daoKoord3>(); }
std::unique_ptr<Laenge> daoFactory::createLaenge() { return std::make_unique<daoLaenge>(); }
std::unique_ptr<Flaechenmass> daoFactory::createFlaechenmass() {
    return std::make_unique<daoFlaechenmass>();
}
std::unique_ptr<Winkel> daoFactory::createWinkel() { return std::make_unique<daoWinkel>(); }
std::unique_ptr<Text> daoFactory::createText() { return std::make_unique<daoText>(); }
std::unique_ptr<Bereich> daoFactory::createBereich() { return std::make_unique<daoBereich>(); }
std::unique_ptr<HorizAlignment> daoFactory::createHorizAlignment() {
    return std::make_unique<daoHorizAlignment>();
}
std::unique_ptr<VertAlignment> daoFactory::createVertAlignment() {
    return std::make_unique<daoVertAlignment>();
}
std::unique_ptr<Aufzaehlung> daoFactory::createAufzaehlung() {
    return std::make_unique<daoAufzaehlung>();
}
std::unique_ptr<Datum> daoFactory::createDatum() { return std::make_unique<daoDatum>(); }
std::unique_ptr<Linientyp> daoFactory::createLinientyp() {
    return std::make_unique<daoLinientyp>();
}
std::unique_ptr<Gebiet> daoFactory::createGebiet() { return std::make_unique<daoGebiet>(); }
std::unique_ptr<Einzelflaeche> daoFactory::createEinzelflaeche() {
    return std::make_unique<daoEinzelflaeche>();
}
