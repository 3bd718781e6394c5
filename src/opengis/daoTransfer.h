// The database transfer: what a conversion writes with. It loads the model when the header
// names it, builds the schema, writes every object of a main table as a row and every line as
// geometry rows, keeps the progress window current, offers wrong lines for correction, and
// reports each failure of a single object with its TID, so one bad object never stops the
// conversion.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "itf/ConversionFeedback.h"
#include "itf/TransferInterface.h"
#include "opengis/daoGeomTab.h"
#include "opengis/daoLayers.h"
#include "opengis/daoLineLayers.h"

class BasicTransfer;
class daoAttrIter;
class daoAttribut;
class daoEnumTables;
class daoTabelle;
class ValueCheck;

class daoTransferOpt {
public:
    virtual ~daoTransferOpt() = default;
    std::string modelFile;               // empty: determine the model file automatically
    std::vector<std::string> modelDirs;  // further folders for the automatic search
    bool check = false;                  // every value held against the model (--check)
    daoLayerOptions layers;              // for a target with map layers
    // Not empty: the rows are those of this dataset, in tables other datasets share.
    std::string dataset;
};

class daoTransfer : public TransferInterface {
public:
    // `progress` and `lines` are the front end's, and outlive the transfer.
    daoTransfer(engine::Database& database, const std::string& transferFile,
                const daoTransferOpt& options, ConversionProgress& progress, LineCorrector& lines);
    ~daoTransfer() override;

    // The reader of the run, asked for its position for the progress display.
    void setReader(BasicTransfer& reader) { reader_ = &reader; }

    void beginModell(const std::string& name, DatenModell& model) override;
    void endModell() override;
    void beginThema(const std::string& name, Thema& topic) override;
    void endThema() override;
    void beginTabelle(const std::string& name, Tabelle& table) override;
    void endTabelle() override;
    void doObjekt(LineTokenizer& line) override;
    void beginLinie(LineTokenizer& line, Attribut& attribute) override;
    void endLinie() override;
    void doLinienPunkt(LineTokenizer& line) override;
    void doBogenPunkt(LineTokenizer& line) override;
    void beginTransfer() override;
    void endTransfer() override;
    void doBeschreibung(const std::string& text) override;
    TransferDef* doModellTransfer(const std::string& text) override;
    TransferDef* doModellName(const std::string& name) override;
    void beginGebiet(Attribut& attribute) override;
    void endGebiet() override;
    void beginBasis() override;
    void endBasis() override;
    void beginEinzelFlaeche(Attribut& attribute) override;
    void endEinzelFlaeche() override;
    LineAnswer editLine(const std::string& message, std::string& line) override;

    // The schema of the loaded model.
    void createNames();
    void createTables();
    void createIndexes();

    // The model file that doModellName reads for `name`, by the search rules; throws when the
    // name reaches outside the transfer file's folder.
    std::string findModelFile(const std::string& name);
    // The same search without reporting: the model file found, or empty (then `tried` lists
    // the paths looked at). Also empty for a name that reaches outside the folder.
    static std::string searchModelFile(const std::string& transferFile,
                                       const std::vector<std::string>& modelDirs,
                                       const std::string& name, std::string& tried);

    const TransferDef* model() const { return model_.get(); }
    // Whether the read reached the "ENDE" line; a file that stops before it is incomplete.
    bool complete() const { return complete_; }
    // What the read went through, for the report of a finished run: "TABL" blocks and objects.
    int tablesRead() const { return tablesRead_; }
    long long objectsRead() const { return objectsRead_; }

private:
    TransferDef* loadModel(const std::string& fileName);
    // The keys and indexes of the model's tables, and the report of those refused.
    std::vector<engine::IndexRequest> indexRequests() const;
    void reportIndexOutcomes(const std::vector<engine::IndexRequest>& requests,
                             const engine::IndexOutcomes& outcomes) const;
    void updateProgress();
    // Whether the point's x and y could be read (into `read`); a failure is reported.
    bool addPoint(LineTokenizer& line, geometry::Point& read);
    void reportObjectFailure(const std::string& text);
    void reportValueCount(const LineTokenizer& line, int expectedEnd);
    void beginLineTable(Attribut& attribute);
    void endLineTable();
    int setValues(const std::vector<std::pair<Attribut*, daoAttribut*>>& entries,
                  LineTokenizer& line, int index, engine::Recordset& recordSet, bool toLayers);
    void writeLineAttributes(LineTokenizer& line);
    // With map layers an object's row waits until its lines are read: they are its geometry.
    void storePendingRow();
    std::string objectName() const;

    BasicTransfer* reader_ = nullptr;
    engine::Database& database_;
    ConversionProgress& progress_;
    LineCorrector& lines_;
    daoTabelle* table_ = nullptr;
    std::unique_ptr<daoAttrIter> attributes_;
    std::unique_ptr<ValueCheck> check_;  // only with the value check
    std::vector<std::pair<int, int>> spans_;
    // The line table being read: where its line attributes begin, and their table.
    int lineFirstValue_ = 2;
    std::unique_ptr<daoAttrIter> lineAttributes_;
    std::unique_ptr<engine::Recordset> lineAttrSet_;
    int lineAttrGid_ = 0;
    int lineAttrEseq_ = 0;
    std::unique_ptr<engine::Recordset> recordSet_;
    int idColumn_ = 0;
    daoAttribut* lineAttribute_ = nullptr;
    const Attribut* lineModelAttribute_ = nullptr;
    daoGeomRec points_;
    std::string transferFile_;
    std::string dataset_;
    std::unique_ptr<TransferDef> model_;
    std::unique_ptr<daoEnumTables> enums_;  // the lookup tables of the model's enumerations
    std::string modelFile_;
    std::vector<std::string> modelDirs_;
    long long fileSize_ = 0;
    long long percentUnit_ = 0;
    std::string objectTid_;
    int objectCount_ = 0;
    // Set when an object failed in a way that leaves its lines without a place to go; its
    // polylines are then skipped up to the next object.
    bool skipObjectLines_ = false;
    bool complete_ = false;
    int tablesRead_ = 0;
    long long objectsRead_ = 0;
    std::unique_ptr<daoLayers> layers_;          // only for a target with map layers
    std::unique_ptr<daoLineLayers> lineLayers_;  // the boundary lines, with map layers too
    bool rowPending_ = false;
    int pendingId_ = 0;
};
