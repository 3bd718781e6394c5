// The main window's logic: the three inputs of a conversion run and the run itself. The
// desktop program binds its widgets to these members; the command line fills them directly.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "basics/safefile.h"
#include "itf/ItfHeader.h"
#include "ui/UserInterface.h"

class BasicTransfer;
class daoLogfile;
namespace engine {
class Database;
}

class Argumente {
public:
    // How the last run ended, for a front end that reports it (the command line's exit status).
    enum class Outcome {
        None,           // no run yet
        Clean,          // no counted message
        CountedErrors,  // ended normally with counted messages; the protocol was offered
        Failed,         // a failure ended the run
        Declined,       // the user declined replacing data, or no transfer file was given
    };

    // What a finished run went through, for the main window's report of it.
    struct Summary {
        int tables = 0;         // "TABL" blocks read
        long long objects = 0;  // objects read
        int errors = 0;         // counted protocol messages
        double seconds = 0;     // from the start of the run to its end
        std::string protocolFile;
        std::string failure;  // the message of the failure that ended the run
    };

    // What the handlers need of the window's controls (1003, 1006, 1005).
    class View {
    public:
        virtual ~View() = default;
        virtual void toControls() = 0;  // members into the controls
        virtual void toMembers() = 0;   // controls into the members
    };

    // The command of the "Inf&o über Kolvari..." entry.
    static constexpr unsigned IDM_ABOUTBOX = 0x10;

    explicit Argumente(ui::UserInterface& ui) : ui_(ui) {}
    virtual ~Argumente() = default;

    void attach(View* view) { view_ = view; }

    // One conversion run on the current members. Reports everything itself; never throws the
    // system's failures.
    void doit();
    // The OK button: controls into members, the run, and the window stays open.
    void OnOK();

    // The window's start: members into the controls. The front end shows caption() as its
    // title and, when aboutEntry() is not empty, an entry with that text that sends
    // IDM_ABOUTBOX to OnSysCommand.
    void OnInitDialog();
    std::string caption() const;
    std::string aboutEntry() const;
    // True when the command was the About entry (its low four bits do not count).
    bool OnSysCommand(unsigned command);
    void OnAbout();
    void OnTransferFile();  // button 1023
    // Chooses a transfer file as the picker does (a file dropped on the window, the program's
    // argument): the target is proposed and the description read.
    void chooseTransferFile(const std::string& path);
    // Several transfer files chosen at once: each becomes a dataset of one target, named
    // after its file (datasetOf); the target is proposed in the folder of the first. One
    // path is chooseTransferFile.
    void chooseTransferFiles(const std::vector<std::string>& paths);
    // The desktop program's arguments: TRANSFERDATEI [ZIEL]. Warns and returns false on a
    // wrong call or a transfer file that does not exist.
    bool takeArguments(const std::vector<std::string>& arguments);
    void OnTargetFile();  // button 1004
    void OnOptionen();    // button 1011
    void OnHelp();

    Outcome outcome() const { return outcome_; }
    const Summary& summary() const { return summary_; }
    // One line on how the last run ended (empty before any run and after a declined one).
    std::string outcomeText() const;
    // The model in effect for the next run, as the main window shows it.
    std::string modelText() const;

    // The line of counts of a run, "8 Objekte aus 3 Tabellen in 0,1 s", as outcomeText()
    // writes it, for a total of several runs too.
    static std::string countsText(long long objects, long long tables, double seconds);
    // How the runs of several files ended, and the line that tells it: "Insgesamt 3 Dateien:
    // 2 ohne Fehler, 1 abgebrochen; 8 Objekte aus 3 Tabellen in 0,1 s".
    struct Totals {
        size_t files = 0;
        // Per outcome: clean, with counted errors, failed, declined, not started.
        int ended[5] = {0, 0, 0, 0, 0};
        long long objects = 0, tables = 0;
    };
    enum Ended { kEndedClean, kEndedWithErrors, kEndedFailed, kEndedDeclined, kNotStarted };
    static std::string totalText(const Totals& totals, double seconds);
    // The dataset a transfer file becomes when several are converted into one target: its
    // file name without folder and without its last extension.
    static std::string datasetOf(const std::string& transferFile);
    // Once the runs that wrote a file target side by side (see m_turnFile) are all done: the
    // file becomes one plain file again, as after a single run. Returns why it could not, or
    // the empty text.
    static std::string settleSharedTarget(const std::string& databaseFile);
    // The target proposed for a transfer file: its path without extension plus ".sqlite".
    static std::string proposedTarget(const std::string& transferFile);
    // Whether a target names a PostgreSQL database (postgresql://... or postgres://...).
    static bool isServerTarget(const std::string& target);
    // Whether a PostgreSQL target's URI holds a password.
    static bool targetHoldsPassword(const std::string& target);
    // Whether a target is a GeoPackage file (.gpkg, any case), which holds map layers.
    static bool isGeoPackageTarget(const std::string& target);
    // The EPSG code of "EPSG:N" (or "N"), 0 when the text is none; whether PROJ's database
    // knows the code as a reference system.
    static int referenceSystemCode(const std::string& text);
    static bool knownReferenceSystem(int code);
    // Reads the header of a transfer file, assigning only the fields it finds; throws EXroot
    // when the file cannot be read.
    static void readHeader(const std::string& transferFile, ItfHeader& header);
    ui::UserInterface& userInterface() { return ui_; }

    std::string m_modelFile;  // empty: the model is found from the transfer file's header
    ItfHeader m_header;
    std::string m_databaseFile;
    std::string m_description;
    std::string m_transferFile;
    // More than one: the files of the next run, m_transferFile the first of them.
    std::vector<std::string> m_transferFiles;
    // Further folders searched for a model named by the header (command line only).
    std::vector<std::string> m_modelDirs;
    // The schema of a PostgreSQL target; empty: the engine's default ("public").
    std::string m_schema;
    // Map layers with PostGIS in a PostgreSQL target.
    bool m_postgis = false;
    // Not empty: other runs of a batch write the same file target at the same time, taking
    // turns by a lock on this file.
    std::string m_turnFile;
    // Every value held against the model while converting.
    bool m_check = false;
    // Map layers (a GeoPackage, PostGIS): the EPSG code of their reference system instead of
    // the one found from the model (0: found), and how closely arcs are stroked, in metres.
    int m_srs = 0;
    double m_arcTolerance = 0.001;
    // The dataset the rows of the run belong to, in tables the target's datasets share; empty:
    // none (the run replaces its tables). A name that cannot be one ends the run.
    std::string m_dataset;
    void setDataset(const std::string& name) { m_dataset = name; }
    const std::string& dataset() const { return m_dataset; }
    // Why the text cannot name a dataset (German), or empty when it can.
    static std::string datasetProblem(const std::string& name);

    // The files the run reads or fills, which the protocol (and a trace file) must never be.
    std::vector<FileRole> filesTheProtocolIsNot() const;
    // The protocol file of a run on that transfer file: beside it, with the extension .log.
    static std::string protocolFileOf(const std::string& transferFile);

private:
    // The steps of a run: the target opened (nullptr when the user declined replacing its
    // data; `started` is set anew after the question), the transfer file converted into it and
    // read, and the protocol offered.
    std::unique_ptr<engine::Database> openTarget(std::chrono::steady_clock::time_point& started);
    void convertInto(engine::Database& database, const std::string& protocolFile);
    void readTransferFile(BasicTransfer& reader);
    void offerProtocol(const std::string& protocolFile);
    void reportFailure(const std::string& text);
    // The run over m_transferFiles: one run per file, and the total in the summary.
    void doitMany();
    // Closes the protocol; one that could not be written whole is a failure of the run,
    // reported on the user interface. False then.
    bool closeProtocol(std::unique_ptr<daoLogfile>& protocol, const std::string& name);
    void toControls() {
        if (view_) view_->toControls();
    }

    ui::UserInterface& ui_;
    View* view_ = nullptr;
    Outcome outcome_ = Outcome::None;
    Summary summary_;
    // While several files run: the progress caption's part naming the file, whether a file's
    // protocol is offered after it, and the total of the files for outcomeText.
    std::string fileOfFiles_;
    bool offerEachProtocol_ = true;
    bool cancelled_ = false;
    std::string totalText_;
};
