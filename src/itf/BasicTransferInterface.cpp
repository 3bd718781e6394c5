/*
 * Gives the transfer callbacks do-nothing defaults, so a target overrides just the events it
 * needs; BasicTransfer calls them as the matching lines arrive.
 */
#include "itf/TransferInterface.h"

BasicTransferInterface::~BasicTransferInterface() = default;

void BasicTransferInterface::beginModell(const std::string&) {}
void BasicTransferInterface::endModell() {}
void BasicTransferInterface::beginThema(const std::string&) {}
void BasicTransferInterface::endThema() {}
void BasicTransferInterface::beginTabelle(const std::string&) {}
void BasicTransferInterface::endTabelle() {}
void BasicTransferInterface::doObjekt(LineTokenizer&) {}
void BasicTransferInterface::beginLinie(LineTokenizer&) {}
void BasicTransferInterface::endLinie() {}
void BasicTransferInterface::doLinienPunkt(LineTokenizer&) {}
void BasicTransferInterface::doBogenPunkt(LineTokenizer&) {}
void BasicTransferInterface::beginTransfer() {}
void BasicTransferInterface::endTransfer() {}
void BasicTransferInterface::doBeschreibung(const std::string&) {}
void BasicTransferInterface::doModellTransfer(const std::string&) {}
void BasicTransferInterface::doModellName(const std::string&) {}
void BasicTransferInterface::doPeri(LineTokenizer&) {}
// Asked right after doModellName or doModellTransfer returns, so an override can choose its marks
// by the model just announced.
ItfCodes BasicTransferInterface::transferCodes() { return ItfCodes(); }
// Without an override, the first misplaced line ends the read with EXili 8.
LineAnswer BasicTransferInterface::editLine(const std::string&, std::string&) {
    return LineAnswer::Abort;
}
