/*
 * Gives the model-aware callbacks defaults that ignore every event, and ties each target to a
 * mapping of its own. The constructor makes that mapping with a pointer back to the target, so
 * syntactic calls made on getTransfer() return here with model objects attached. Defaults that
 * must answer say that there is no model, or stop the read.
 */
#include "itf/TransferInterface.h"

#include "itf/Transfer.h"

TransferInterface::TransferInterface() : transfer_(std::make_unique<Transfer>(this)) {}

// Defined here and not in the header, because deleting the unique_ptr's Transfer needs the
// complete class.
TransferInterface::~TransferInterface() = default;

BasicTransferInterface& TransferInterface::getTransfer() { return *transfer_; }

void TransferInterface::beginModell(const std::string&, DatenModell&) {}
void TransferInterface::endModell() {}
void TransferInterface::beginThema(const std::string&, Thema&) {}
void TransferInterface::endThema() {}
void TransferInterface::beginTabelle(const std::string&, Tabelle&) {}
void TransferInterface::endTabelle() {}
void TransferInterface::doObjekt(LineTokenizer&) {}
void TransferInterface::beginLinie(LineTokenizer&, Attribut&) {}
void TransferInterface::endLinie() {}
void TransferInterface::doLinienPunkt(LineTokenizer&) {}
void TransferInterface::doBogenPunkt(LineTokenizer&) {}
void TransferInterface::beginTransfer() {}
void TransferInterface::endTransfer() {}
void TransferInterface::doBeschreibung(const std::string&) {}
TransferDef* TransferInterface::doModellTransfer(const std::string&) { return nullptr; }
TransferDef* TransferInterface::doModellName(const std::string&) { return nullptr; }
void TransferInterface::beginGebiet(Attribut&) {}
void TransferInterface::endGebiet() {}
void TransferInterface::beginBasis() {}
void TransferInterface::endBasis() {}
void TransferInterface::beginEinzelFlaeche(Attribut&) {}
void TransferInterface::endEinzelFlaeche() {}
LineAnswer TransferInterface::editLine(const std::string&, std::string&) {
    return LineAnswer::Abort;
}
