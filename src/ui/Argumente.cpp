#include "ui/Argumente.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <memory>

#include "basics/bxex.h"
#include "basics/bxtrace.h"
#include "basics/ftools.h"
#include "basics/textconv.h"
#include "engine/engine.h"
#include "engine/reference_systems.h"
#include "interlis/yyerr.h"
#include "itf/BasicTransfer.h"
#include "opengis/daoDataset.h"
#include "opengis/daoLogfile.h"
#include "opengis/daoTransfer.h"
#include "opengis/layerReference.h"
#include "ui/CProgressDlg.h"
#include "ui/DlgAbout.h"
#include "ui/DlgEditLine.h"
#include "ui/DlgLogView.h"
#include "ui/Optionen.h"

namespace {
constexpr const char* kSourceFile = "kolvari/Argumente";

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(osPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string Argumente::protocolFileOf(const std::string& transferFile) {
    return FTfname::base(transferFile) + ".log";
}

std::vector<FileRole> Argumente::filesTheProtocolIsNot() const {
    std::vector<FileRole> files{{m_transferFile, "die Transferdatei"}};
    std::string model = m_modelFile;
    // The model the header names is looked for now already: the protocol must not empty it.
    // A pipe is left alone, its header can be read only once.
    if (model.empty() && isRegularFile(m_transferFile)) {
        try {
            ItfHeader header;
            ITFfile::readHeader(m_transferFile, header);
            std::string tried;
            if (header.modelSource == 1)
                model = daoTransfer::searchModelFile(m_transferFile, m_modelDirs, header.modelName,
                                                     tried);
        } catch (const EXroot&) {
            // The run itself reports an unreadable transfer file.
        }
    }
    if (!model.empty()) files.push_back({model, "die Modelldatei"});
    if (!engine::isServerTarget(m_databaseFile))
        files.push_back({m_databaseFile, "die Zieldatenbank"});
    return files;
}

bool Argumente::closeProtocol(std::unique_ptr<daoLogfile>& protocol, const std::string& name) {
    if (!protocol) return true;
    const std::string problem = protocol->close();
    protocol.reset();
    if (problem.empty()) return true;
    // The protocol cannot hold this any more; the user must learn of it all the same.
    const std::string text = "Protokolldatei <" + name +
                             "> konnte nicht vollst\xE4ndig geschrieben werden (" + problem + ")";
    bxtrace("Argumente", "doit", kSourceFile, __LINE__, 0, text.c_str());
    ui_.error(text);
    outcome_ = Outcome::Failed;
    return false;
}

void Argumente::reportFailure(const std::string& text) {
    bxtrace("Argumente", "doit", kSourceFile, __LINE__, 0, text.c_str());
    yyerr::instance().error(text);
    ui_.error(text);
    outcome_ = Outcome::Failed;
    summary_.failure = text;
}

void Argumente::doitMany() {
    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::string> files = m_transferFiles;
    const std::string dataset = m_dataset;
    Summary total;
    Outcome worst = Outcome::Clean;
    // How bad an outcome is: a failure weighs more than a declined replace.
    auto weight = [](Outcome o) {
        return o == Outcome::Failed ? 3 : o == Outcome::Declined ? 2 : o == Outcome::CountedErrors;
    };
    Totals totals;
    totals.files = files.size();
    size_t done = 0;
    offerEachProtocol_ = false;
    cancelled_ = false;
    for (const std::string& file : files) {
        m_transferFile = file;
        setDataset(datasetOf(file));
        fileOfFiles_ = ": Datei " + std::to_string(done + 1) + " von " +
                       std::to_string(files.size()) + " <" + datasetOf(file) + ">";
        doit();
        ++done;
        if (weight(outcome_) > weight(worst)) worst = outcome_;
        total.tables += summary_.tables;
        total.objects += summary_.objects;
        total.errors += summary_.errors;
        if (total.protocolFile.empty() && outcome_ != Outcome::Clean)
            total.protocolFile = summary_.protocolFile;
        totals.ended[outcome_ == Outcome::Clean           ? kEndedClean
                     : outcome_ == Outcome::CountedErrors ? kEndedWithErrors
                     : outcome_ == Outcome::Failed        ? kEndedFailed
                                                          : kEndedDeclined] += 1;
        // "Abbrechen" in the progress window stops the whole run, not only this file.
        if (cancelled_) break;
    }
    offerEachProtocol_ = true;
    fileOfFiles_.clear();
    m_transferFile = files.front();
    setDataset(dataset);
    if (total.protocolFile.empty()) total.protocolFile = summary_.protocolFile;
    total.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    totals.ended[kNotStarted] = static_cast<int>(files.size() - done);
    totals.objects = total.objects;
    totals.tables = total.tables;
    summary_ = total;
    outcome_ = worst;
    totalText_ = totalText(totals, total.seconds);
}

void Argumente::doit() {
    totalText_.clear();
    if (m_transferFiles.size() > 1 && fileOfFiles_.empty()) {
        doitMany();
        return;
    }
    if (m_transferFile.empty()) {
        ui_.warning("Sie m\xFCssen eine Interlis-Transferdatei ausw\xE4hlen");
        outcome_ = Outcome::Declined;
        return;
    }
    auto started = std::chrono::steady_clock::now();
    summary_ = Summary();
    yyerr::instance().clear();
    // Before anything is opened: a name that cannot be a dataset's changes nothing.
    if (!m_dataset.empty()) {
        const std::string problem = datasetProblem(m_dataset);
        if (!problem.empty()) {
            ui_.error(problem);
            outcome_ = Outcome::Failed;
            summary_.failure = problem;
            return;
        }
    }
    const std::string protocolFile = protocolFileOf(m_transferFile);
    summary_.protocolFile = protocolFile;

    std::unique_ptr<daoLogfile> protocol;
    try {
        protocol = std::make_unique<daoLogfile>(protocolFile, filesTheProtocolIsNot());
    } catch (const EXroot& e) {
        bxtrace("Argumente", "doit", kSourceFile, __LINE__, 0, e.getMessage().c_str());
        ui_.error(e.getMessage());
        outcome_ = Outcome::Failed;
        summary_.failure = e.getMessage();
        return;
    }
    yyerr::instance().info("Interlis-Transferdatei <" + m_transferFile + ">");

    std::unique_ptr<engine::EngineSession> session;
    try {
        session = std::make_unique<engine::EngineSession>();
    } catch (const engine::EngineError& e) {
        closeProtocol(protocol, protocolFile);
        ui_.error(e.getMessage());
        outcome_ = Outcome::Failed;
        summary_.failure = e.getMessage();
        return;
    }

    outcome_ = Outcome::Clean;
    try {
        // The database lives in this block, so that a failure destroys it (closing it) before
        // it is reported.
        std::unique_ptr<engine::Database> database = openTarget(started);
        if (!database) {
            outcome_ = Outcome::Declined;
        } else {
            convertInto(*database, protocolFile);
            // Closing explicitly lets a failure of the last commit be reported like any other.
            database->close();
        }
    } catch (const Failure& e) {
        reportFailure(e.getMessage());
    } catch (const std::exception& e) {
        reportFailure(failureText(e));
    }
    session.reset();
    closeProtocol(protocol, protocolFile);
    summary_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

namespace {
std::string counted(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Seconds with one decimal, written the German way.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    std::string shown = text;
    for (char& c : shown)
        if (c == '.') c = ',';
    return shown + " s";
}
}  // namespace

std::string Argumente::countsText(long long objects, long long tables, double seconds) {
    return counted(objects, "Objekt", "Objekte") + " aus " +
           counted(tables, "Tabelle", "Tabellen") + " in " + secondsText(seconds);
}

std::string Argumente::totalText(const Totals& totals, double seconds) {
    std::string text =
        "Insgesamt " + counted(static_cast<long long>(totals.files), "Datei", "Dateien") + ": ";
    const char* const kinds[] = {"ohne Fehler", "mit Fehlern im Protokoll", "abgebrochen",
                                 "abgelehnt", "nicht begonnen"};
    bool first = true;
    for (int k = 0; k < 5; ++k) {
        if (totals.ended[k] == 0) continue;
        text += (first ? "" : ", ") + std::to_string(totals.ended[k]) + " " + kinds[k];
        first = false;
    }
    return text + "; " + countsText(totals.objects, totals.tables, seconds);
}

std::string Argumente::settleSharedTarget(const std::string& databaseFile) {
    try {
        engine::EngineSession session;
        auto database = engine::newDatabase(databaseFile);
        if (!database->exists()) return {};
        database->open();
        database->close();
    } catch (const engine::EngineError& e) {
        return e.description();
    }
    return {};
}

std::string Argumente::datasetOf(const std::string& transferFile) {
    const size_t separator = transferFile.find_last_of("/\\");
    std::string name =
        separator == std::string::npos ? transferFile : transferFile.substr(separator + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::string Argumente::outcomeText() const {
    if (!totalText_.empty() && outcome_ != Outcome::None) return totalText_;
    const std::string read = countsText(summary_.objects, summary_.tables, summary_.seconds);
    switch (outcome_) {
        case Outcome::Clean:
            return "Konvertierung ohne Fehler beendet: " + read;
        case Outcome::CountedErrors:
            return "Konvertierung beendet, " + counted(summary_.errors, "Fehler", "Fehler") +
                   " im Protokoll: " + read;
        case Outcome::Failed:
            return summary_.failure;
        case Outcome::None:
        case Outcome::Declined:
            break;
    }
    return {};
}

std::string Argumente::modelText() const {
    if (m_modelFile.empty()) return "automatisch aus dem Kopf der Transferdatei";
    return "<" + m_modelFile + ">";
}

std::unique_ptr<engine::Database> Argumente::openTarget(
    std::chrono::steady_clock::time_point& started) {
    // A transfer read from a pipe has no size: its file gets the pages of a small one.
    const std::uint64_t transferBytes =
        isRegularFile(m_transferFile)
            ? static_cast<std::uint64_t>(FTfstatus::size64(m_transferFile))
            : 0;
    std::unique_ptr<engine::Database> database = engine::newDatabase(
        m_databaseFile,
        engine::TargetOptions{m_schema, m_postgis, !m_dataset.empty(), m_turnFile, transferBytes});
    if (database->exists()) {
        if (!ui_.confirm("Daten in dieser Datei erseten? " + database->displayName()))
            return nullptr;
        // The time taken is the conversion's, not the time the question waited.
        started = std::chrono::steady_clock::now();
        database->open();
    } else {
        database->create();
    }
    return database;
}

void Argumente::convertInto(engine::Database& database, const std::string& protocolFile) {
    daoTransferOpt options;
    options.modelFile = m_modelFile;
    options.modelDirs = m_modelDirs;
    options.check = m_check;
    options.layers.srs = m_srs;
    options.layers.arcTolerance = m_arcTolerance;
    options.dataset = m_dataset;
    // The dialogs outlive the transfer: a failure closes the progress window only after the
    // transfer has closed its tables.
    CProgressDlg progress(ui_);
    progress.m_captionSuffix = fileOfFiles_;
    EditLineCorrector lines(ui_);
    daoTransfer transfer(database, m_transferFile, options, progress, lines);
    BasicTransfer reader(&transfer.getTransfer());
    transfer.setReader(reader);
    try {
        readTransferFile(reader);
    } catch (...) {
        cancelled_ = progress.cancelRequested();
        throw;
    }
    // A dataset's rows are one transaction; it ends here, before the user is asked anything.
    database.commitWholeLoad();
    summary_.tables = transfer.tablesRead();
    summary_.objects = transfer.objectsRead();
    // The reader ends quietly at the end of the input; a file cut off before its "ENDE" line
    // (an empty one too) has lost data, which the user must learn of.
    if (!transfer.complete()) {
        yyerr::instance().error("Transferdatei <" + m_transferFile +
                                "> ist unvollst\xE4ndig: die Zeile ENDE fehlt");
    }
    if (yyerr::instance().count() > 0) {
        outcome_ = Outcome::CountedErrors;
        summary_.errors = yyerr::instance().count();
        if (offerEachProtocol_) offerProtocol(protocolFile);
    }
}

void Argumente::readTransferFile(BasicTransfer& reader) {
    errno = 0;
    std::ifstream in(osPath(m_transferFile), std::ios::in | std::ios::binary);
    // A folder opens as a stream here and would read as an empty transfer.
    const std::string unreadable = !in ? FTerror::reasonFor(m_transferFile, errno)
                                   : isFolder(m_transferFile) ? FTerror::reason(EISDIR)
                                                              : std::string();
    if (!unreadable.empty()) {
        throw EXkolvari("EXkolvari", 1,
                        "kann Transfer Datei <" + m_transferFile +
                            "> nicht zum lesen \xF6"
                            "ffnen (" +
                            unreadable + ")",
                        "Argumente", "doit", __LINE__, kSourceFile);
    }
    reader.setFileName(m_transferFile);
    reader.start(in);
    // A read error looks like the end of the input to the reader; it must not pass for a
    // complete transfer.
    if (in.bad()) {
        throw EXkolvari("EXkolvari", 1,
                        "kann Transfer Datei <" + m_transferFile + "> nicht lesen (" +
                            FTerror::reason(EIO) + ")",
                        "Argumente", "doit", __LINE__, kSourceFile);
    }
}

void Argumente::offerProtocol(const std::string& protocolFile) {
    const std::string question =
        "Konvertierungsfehler. M\xF6"
        "chten Sie die Protokolldatei <" +
        protocolFile + "> ansehen?";
    if (!ui_.offerProtocol(question, protocolFile)) return;
    DlgLogView viewer;
    viewer.m_file = protocolFile;
    viewer.DoModal(ui_);
}

std::string Argumente::datasetProblem(const std::string& name) { return dataset::problemOf(name); }

std::string Argumente::proposedTarget(const std::string& transferFile) {
    return engine::proposedTarget(transferFile);
}

bool Argumente::isServerTarget(const std::string& target) { return engine::isServerTarget(target); }

bool Argumente::targetHoldsPassword(const std::string& target) {
    return engine::targetHoldsPassword(target);
}

bool Argumente::isGeoPackageTarget(const std::string& target) {
    return engine::isGeoPackageTarget(target);
}

int Argumente::referenceSystemCode(const std::string& text) { return parseEpsg(text); }

bool Argumente::knownReferenceSystem(int code) { return engine::epsgReference(code).has_value(); }

void Argumente::readHeader(const std::string& transferFile, ItfHeader& header) {
    ITFfile::readHeader(transferFile, header);
}

// ---- the main window's handlers ----

void Argumente::OnOK() {
    if (view_) view_->toMembers();
    doit();
}

void Argumente::OnInitDialog() { toControls(); }

std::string Argumente::caption() const { return ui::loadString(ui::kAppTitle); }

std::string Argumente::aboutEntry() const { return ui::loadString(ui::kAboutMenuEntry); }

bool Argumente::OnSysCommand(unsigned command) {
    if ((command & 0xFFF0u) != IDM_ABOUTBOX) return false;
    OnAbout();
    return true;
}

void Argumente::OnAbout() {
    DlgAbout about;
    about.DoModal(ui_);
}

void Argumente::OnTransferFile() {
    ui::FilePicker request;
    request.filter = "Interlis-Transferdatei (*.itf)|*.itf||";
    request.defaultExtension = ".itf";
    request.mustExist = true;
    request.multiple = true;
    std::vector<std::string> chosen = ui_.pickFiles(request);
    // A cancelled picker changes nothing: a target typed or picked since stays the target.
    if (chosen.empty()) return;
    chooseTransferFiles(chosen);
}

void Argumente::chooseTransferFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    if (paths.size() == 1) {
        chooseTransferFile(paths.front());
        return;
    }
    for (const std::string& path : paths)
        if (const std::string problem = datasetProblem(datasetOf(path)); !problem.empty()) {
            ui_.warning("Die Transferdatei <" + path + "> ergibt keinen Datensatz: " + problem);
            return;
        }
    // Two files of one dataset would replace each other.
    for (size_t i = 0; i < paths.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (datasetOf(paths[i]) == datasetOf(paths[j])) {
                ui_.warning("Die Transferdateien <" + paths[j] + "> und <" + paths[i] +
                            "> erg\xE4"
                            "ben denselben Datensatz <" +
                            datasetOf(paths[i]) + ">");
                return;
            }
    m_transferFiles = paths;
    m_transferFile = paths.front();
    // The region's database in the folder of the files, named after the folder.
    const std::string folder = FTfname::dir(paths.front());
    const std::string name = datasetOf(folder);
    m_databaseFile = FTfname::join(
        folder, (name.empty() ? std::string("Datensaetze") : name) + engine::kFileExtension);
    m_description =
        std::to_string(paths.size()) + " Transferdateien, jede ein Datensatz des einen Ziels:";
    for (const std::string& path : paths) {
        ItfHeader header;
        std::string shown;
        try {
            readHeader(path, header);
            shown = header.description;
        } catch (const EXroot& e) {
            shown = e.getMessage();
        }
        // The first line of each file's description.
        shown = shown.substr(0, shown.find_first_of("\r\n"));
        m_description += "\n" + datasetOf(path) + ": " + shown;
    }
    toControls();
}

void Argumente::chooseTransferFile(const std::string& path) {
    if (path.empty()) return;
    m_transferFiles.clear();
    m_transferFile = path;
    m_databaseFile = proposedTarget(m_transferFile);
    std::string unreadable;
    try {
        readHeader(m_transferFile, m_header);
    } catch (const EXroot& e) {
        // The choice stands; the header keeps what it held, and the run will report the file.
        unreadable = e.getMessage();
    }
    m_description = m_header.description;
    toControls();
    if (!unreadable.empty()) {
        ui_.warning("Die Beschreibung der Transferdatei <" + m_transferFile +
                    "> kann nicht gelesen werden: " + unreadable);
    }
}

bool Argumente::takeArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return true;
    if (arguments.size() > 2 || arguments[0].empty() || arguments[0][0] == '-' ||
        (arguments.size() == 2 && (arguments[1].empty() || arguments[1][0] == '-'))) {
        ui_.warning("Aufruf: kolvari-gui [TRANSFERDATEI [ZIEL]]");
        return false;
    }
    if (!FTfstatus::exists(arguments[0]) || isFolder(arguments[0])) {
        ui_.warning("Die Transferdatei <" + arguments[0] + "> gibt es nicht");
        return false;
    }
    chooseTransferFile(arguments[0]);
    if (arguments.size() == 2) {
        m_databaseFile = arguments[1];
        toControls();
    }
    return true;
}

void Argumente::OnTargetFile() {
    ui::FilePicker request;
    const std::string sqlite = std::string("SQLite-Datenbank (*") + engine::kFileExtension + ")|*" +
                               engine::kFileExtension + "|";
    const std::string gpkg = "GeoPackage mit Kartenebenen (*.gpkg)|*.gpkg|";
    // The kind of the target so far comes first.
    const bool layers = engine::isGeoPackageTarget(m_databaseFile);
    request.filter = (layers ? gpkg + sqlite : sqlite + gpkg) + "|";
    request.defaultExtension = layers ? ".gpkg" : engine::kFileExtension;
    // The member, not what was typed into 1003 since the last exchange.
    request.initialFile = m_databaseFile;
    request.mustExist = false;
    request.hideReadOnly = true;
    std::string chosen = ui_.pickFile(request);
    if (chosen.empty()) return;
    m_databaseFile = chosen;
    toControls();
}

void Argumente::OnOptionen() {
    Optionen options(ui_);
    // The options open on what is in effect, so that a model chosen before is seen and can be
    // switched back to automatic.
    options.m_file = m_modelFile;
    // The schema and layers of a server target and the value check are kept from one opening
    // to the next.
    options.m_schema = m_schema;
    options.m_postgis = m_postgis;
    options.m_check = m_check;
    if (ui_.showOptions(options)) {
        m_modelFile = options.modelFile();
        m_schema = options.m_schema;
        m_postgis = options.m_postgis;
        m_check = options.m_check;
        toControls();
    }
}

void Argumente::OnHelp() { ui_.showHelp(ui::HelpTopic::Main); }
