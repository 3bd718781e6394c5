#include "ui/Argumente.h"

#include <exception>
#include <fstream>
#include <memory>

#include "basics/bxex.h"
#include "basics/bxtrace.h"
#include "basics/ftools.h"
#include "basics/textconv.h"
#include "engine/engine.h"
#include "interlis/yyerr.h"
#include "itf/BasicTransfer.h"
#include "opengis/daoLogfile.h"
#include "opengis/daoTransfer.h"
#include "ui/DlgLogView.h"

namespace {
constexpr const char* kSourceFile = "kolvari/Argumente";
constexpr size_t kMaxEngineText = 510;
}  // namespace

void Argumente::reportFailure(const std::string& text) {
    bxtrace("Argumente", "doit", kSourceFile, __LINE__, 0, text.c_str());
    yyerr::instance().error(text);
    ui_.error(text);
    outcome_ = Outcome::Failed;
}

void Argumente::doit() {
    if (m_transferFile.empty()) {
        ui_.warning("Sie m\xFCssen eine Interlis-Transferdatei ausw\xE4hlen");
        outcome_ = Outcome::Declined;
        return;
    }
    yyerr::instance().clear();
    const std::string protocolFile = FTfname::base(m_transferFile) + ".log";

    std::unique_ptr<daoLogfile> protocol;
    try {
        protocol = std::make_unique<daoLogfile>(protocolFile);
    } catch (const EXroot& e) {
        bxtrace("Argumente", "doit", kSourceFile, __LINE__, 0, e.getMessage().c_str());
        ui_.error(e.getMessage());
        outcome_ = Outcome::Failed;
        return;
    }
    yyerr::instance().info("Interlis-Transferdatei <" + m_transferFile + ">");

    std::unique_ptr<engine::EngineSession> session;
    try {
        session = std::make_unique<engine::EngineSession>();
    } catch (const engine::EngineError& e) {
        protocol.reset();
        ui_.error(e.description().substr(0, kMaxEngineText));
        outcome_ = Outcome::Failed;
        return;
    }

    outcome_ = Outcome::Clean;
    try {
        // The inner objects live in this block, so that a failure destroys them (closing the
        // database) before it is reported.
        std::unique_ptr<engine::Database> database = engine::newDatabase(m_databaseFile);
        if (database->exists()) {
            if (!ui_.confirm("Daten in dieser Datei erseten? " + database->displayName())) {
                database.reset();
                session.reset();
                protocol.reset();
                outcome_ = Outcome::Declined;
                return;
            }
            database->open();
        } else {
            database->create();
        }

        {
            daoTransferOpt options;
            options.modelFile = m_modelFile;
            options.modelDirs = m_modelDirs;
            daoTransfer transfer(*database, m_transferFile, options, ui_);
            BasicTransfer reader(&transfer.getTransfer());
            transfer.setReader(reader);

            std::ifstream in(osPath(m_transferFile), std::ios::in | std::ios::binary);
            if (!in) {
                throw EXkolvari("EXkolvari", 1,
                                "kann Transfer Datei <" + m_transferFile +
                                    "> nicht zum lesen \xF6"
                                    "ffnen",
                                "Argumente", "doit", __LINE__, kSourceFile);
            }
            reader.start(in);
            in.close();

            if (yyerr::instance().count() > 0) {
                outcome_ = Outcome::CountedErrors;
                const std::string question =
                    "Konvertierungsfehler. M\xF6"
                    "chten Sie die Protokolldatei <" +
                    protocolFile + "> ansehen?";
                if (ui_.offerProtocol(question, protocolFile)) {
                    DlgLogView viewer;
                    viewer.m_file = protocolFile;
                    viewer.DoModal(ui_);
                }
            }
        }
        // Closing explicitly lets a failure of the last commit be reported like any other.
        database->close();
    } catch (const EXroot& e) {
        reportFailure(e.getMessage());
    } catch (const engine::EngineError& e) {
        reportFailure(e.description().substr(0, kMaxEngineText));
    } catch (const std::exception& e) {
        reportFailure(e.what());
    }
    session.reset();
    protocol.reset();
}
