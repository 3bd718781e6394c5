// The mapping between the structure reader and a model-aware target. It resolves topic and
// table names against the loaded model, recognises the line tables in which INTERLIS 1
// transfers the boundaries of area and surface attributes (named table_attribute), keeps one
// model table open over its main table and all its line tables, and gives every polyline of a
// main-table object to the polyline attribute it belongs to.
#pragma once

#include <memory>
#include <string>

#include "itf/TransferInterface.h"

class LinAttrIt;

class Transfer : public BasicTransferInterface {
public:
    // `target` owns this mapping and receives its calls.
    explicit Transfer(TransferInterface* target);
    ~Transfer() override;

    struct TableName {
        std::string table;
        std::string attribute;  // empty for a main table
    };
    // Splits a "TABL" name at the first underscore where the topic has a table of the part
    // before it with an attribute of the part after it; otherwise the whole name is the table.
    static TableName splitTableName(const Thema& topic, const std::string& fullName);

    void beginModell(const std::string& name) override;
    void endModell() override;
    void beginThema(const std::string& name) override;
    void endThema() override;
    void beginTabelle(const std::string& name) override;
    void endTabelle() override;
    void doObjekt(LineTokenizer& line) override;
    void beginLinie(LineTokenizer& line) override;
    void endLinie() override;
    void doLinienPunkt(LineTokenizer& line) override;
    void doBogenPunkt(LineTokenizer& line) override;
    void beginTransfer() override;
    void endTransfer() override;
    void doBeschreibung(const std::string& text) override;
    void doModellTransfer(const std::string& text) override;
    void doModellName(const std::string& name) override;
    LineAnswer editLine(const std::string& message, std::string& line) override;
    ItfCodes transferCodes() override;

private:
    DatenModell& datenModell(const char* method) const;
    void closeTable();
    void startPolylineAttributes();
    bool skipping() const { return skippingTopic_ || skippingTable_; }

    // Where the mapping stands; the numbers are those it has always used.
    enum class State : int {
        None = 0,
        Begun = 1,              // the transfer has begun
        Described = 3,          // the description is through
        ModelLoaded = 5,        // the model is loaded
        InModel = 6,            // inside MODL
        InTopic = 7,            // inside TOPI, no model table open
        TableOpen = 8,          // a model table is open; only area line tables of it have run
        AreaLines = 9,          // inside the line table of an area attribute
        MainObjects = 10,       // inside the main table
        AfterMainObjects = 12,  // the main table has ended; its model table is still open
        SurfaceLines = 13,      // inside the line table of a surface attribute
        AfterModel = 14,        // EMOD is through
    };

    State state_ = State::None;
    TransferInterface* target_;
    TransferDef* model_ = nullptr;
    Thema* topic_ = nullptr;
    Tabelle* table_ = nullptr;
    std::unique_ptr<LinAttrIt> polylineAttributes_;
    Attribut* lineTableAttribute_ = nullptr;
    bool polylineOpen_ = false;
    bool skippingPolyline_ = false;  // a surplus polyline of an object, passed on to no one
    // A topic or table block the model does not know: reported at its start, then every line up
    // to its end is passed on to no one.
    bool skippingTopic_ = false;
    bool skippingTable_ = false;
    std::string objectTid_;  // TID of the last main-table object, for messages
};
