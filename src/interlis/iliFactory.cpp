#include "interlis/iliFactory.h"

DatenDefinitionFactory::DatenDefinitionFactory() = default;
DatenDefinitionFactory::~DatenDefinitionFactory() = default;

#define KV_CREATE(Class) \
    Class* DatenDefinitionFactory::create##Class() { return new Class(); }

KV_CREATE(DatenModell)
KV_CREATE(WertebereichDef)
KV_CREATE(Thema)
KV_CREATE(Tabelle)
KV_CREATE(TransferDef)
KV_CREATE(IdentDef)
KV_CREATE(Attribut)
KV_CREATE(Auswertung)
KV_CREATE(Sicht)
KV_CREATE(Format)
KV_CREATE(Kodierung)
KV_CREATE(BezAttribut)
KV_CREATE(LokalAttribut)
KV_CREATE(AttrDef)
KV_CREATE(WertebereichDefMap)
KV_CREATE(TransferID)
KV_CREATE(Koord2)
KV_CREATE(Koord3)
KV_CREATE(Laenge)
KV_CREATE(Flaechenmass)
KV_CREATE(Winkel)
KV_CREATE(Text)
KV_CREATE(Bereich)
KV_CREATE(HorizAlignment)
KV_CREATE(VertAlignment)
KV_CREATE(Aufzaehlung)
KV_CREATE(Datum)
KV_CREATE(Element)
KV_CREATE(Linientyp)
KV_CREATE(FormCmt)
KV_CREATE(SchnittDef)
KV_CREATE(Wertebereich)
KV_CREATE(Stuetzpunkte)
KV_CREATE(Form)
KV_CREATE(Gebiet)
KV_CREATE(Einzelflaeche)

#undef KV_CREATE
