#include <memory>

#include "FuzzEntries.h"
#include "FuzzScratch.h"
#include "basics/bxex.h"
#include "interlis/parse.h"
#include "interlis/yyerr.h"

namespace fuzzentry {

void readModel(const std::uint8_t* data, std::size_t size) {
    // Through a file, so the reader's own loading (CR LF, Ctrl-Z) is part of what is tried.
    const std::string file = writeScratch("model.ili", data, size);
    try {
        std::unique_ptr<TransferDef> model = readili(file, nullptr);
    } catch (const EXroot&) {
        // A refused model is a sound outcome; anything else that escapes is a fault.
    }
    yyerr::instance().clear();
}

}  // namespace fuzzentry
