// The model reader's entry point: reads one INTERLIS 1 model file into a model structure.
#pragma once

#include <memory>
#include <string>

#include "interlis/iliDatDef.h"

// Reads the model file `fileName` and returns its transfer definition, which the caller owns
// with everything in it. Objects are created with `factory`, or with the reader's own default
// factory when it is null. A syntax error is reported to the collector as "Zeile <n>: ..." and
// then thrown as EXili 5; an unopenable or unreadable file throws EXili 4; failures of the
// model operations (duplicate or unknown names) pass through unchanged.
std::unique_ptr<TransferDef> readili(std::string fileName, DatenDefinitionFactory* factory);
