// The two callback interfaces of a read. BasicTransferInterface is the syntactic one: the
// structure reader calls it once per accepted line. TransferInterface is the model-aware one:
// the mapping (Transfer) calls it with the model objects that belong to each event. Every
// operation has a default that does nothing, so an implementation overrides only what it needs.
#pragma once

#include <memory>
#include <string>

#include "itf/ConversionFeedback.h"
#include "itf/ItfCodes.h"

class LineTokenizer;
class TransferDef;
class DatenModell;
class Thema;
class Tabelle;
class Attribut;
class Transfer;

class BasicTransferInterface {
public:
    virtual ~BasicTransferInterface();

    virtual void beginModell(const std::string& name);
    virtual void endModell();
    virtual void beginThema(const std::string& name);
    virtual void endThema();
    virtual void beginTabelle(const std::string& name);
    virtual void endTabelle();
    virtual void doObjekt(LineTokenizer& line);
    virtual void beginLinie(LineTokenizer& line);
    virtual void endLinie();
    virtual void doLinienPunkt(LineTokenizer& line);
    virtual void doBogenPunkt(LineTokenizer& line);
    virtual void beginTransfer();
    virtual void endTransfer();
    virtual void doBeschreibung(const std::string& text);
    virtual void doModellTransfer(const std::string& text);
    virtual void doModellName(const std::string& name);
    virtual void doPeri(LineTokenizer& line);
    // The marks for the lines after the model name or the model text; asked once the target has
    // seen either. The defaults unless the target knows a model.
    virtual ItfCodes transferCodes();
    // A wrong line with the reason; on LineAnswer::Corrected `line` holds the corrected text.
    // The default aborts the read.
    virtual LineAnswer editLine(const std::string& message, std::string& line);
};

class TransferInterface {
public:
    TransferInterface();
    virtual ~TransferInterface();
    TransferInterface(const TransferInterface&) = delete;
    TransferInterface& operator=(const TransferInterface&) = delete;

    virtual void beginModell(const std::string& name, DatenModell& model);
    virtual void endModell();
    virtual void beginThema(const std::string& name, Thema& topic);
    virtual void endThema();
    // A model table begins: its main table or the first of its line tables.
    virtual void beginTabelle(const std::string& name, Tabelle& table);
    // A model table ends, with all its line tables.
    virtual void endTabelle();
    virtual void doObjekt(LineTokenizer& line);
    virtual void beginLinie(LineTokenizer& line, Attribut& attribute);
    virtual void endLinie();
    virtual void doLinienPunkt(LineTokenizer& line);
    virtual void doBogenPunkt(LineTokenizer& line);
    virtual void beginTransfer();
    virtual void endTransfer();
    virtual void doBeschreibung(const std::string& text);
    // Both return the loaded model, which stays owned by the implementation; nullptr for none.
    virtual TransferDef* doModellTransfer(const std::string& text);
    virtual TransferDef* doModellName(const std::string& name);
    // The line table of an area attribute (it comes before its main table).
    virtual void beginGebiet(Attribut& attribute);
    virtual void endGebiet();
    // The objects of a main table.
    virtual void beginBasis();
    virtual void endBasis();
    // The line table of a surface attribute (it comes after its main table).
    virtual void beginEinzelFlaeche(Attribut& attribute);
    virtual void endEinzelFlaeche();
    virtual LineAnswer editLine(const std::string& message, std::string& line);

    // The mapping that drives this interface; the structure reader is built on it.
    BasicTransferInterface& getTransfer();

private:
    std::unique_ptr<Transfer> transfer_;
};
