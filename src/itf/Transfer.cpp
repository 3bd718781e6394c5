/*
 * Checks the sequence of a transfer file's parts against the data model and passes them to the
 * target as nested begin and end calls. state_ records how far the file has come, and topic_,
 * table_ and lineTableAttribute_ hold the model parts in use. One model table can span several
 * file tables: area line tables before its main table, surface line tables after it. Topics and
 * tables the model lacks are reported and skipped up to their end. Within main objects, polylines
 * are matched to polyline attributes by order alone.
 */
#include "itf/Transfer.h"

#include "basics/bxex.h"
#include "interlis/iliDatDef.h"
#include "interlis/yyerr.h"
#include "itf/LineTokenizer.h"

Transfer::Transfer(TransferInterface* target) : target_(target) {}

Transfer::~Transfer() = default;

// For "A_B_C" it tries table "A" with attribute "B_C", then table "A_B" with attribute "C". If
// neither exists, the whole name is returned with an empty attribute, which beginTabelle() takes
// as a main table.
Transfer::TableName Transfer::splitTableName(const Thema& topic, const std::string& fullName) {
    // Table and attribute names may contain underscores themselves, so every underscore is a
    // candidate, the leftmost first.
    for (std::size_t at = fullName.find('_'); at != std::string::npos;
         at = fullName.find('_', at + 1)) {
        std::string table = fullName.substr(0, at);
        if (!topic.has_tabelle(table)) continue;
        std::string attribute = fullName.substr(at + 1);
        if (topic.get_tabelle(table).get_attrdef().hasAttribut(attribute))
            return {std::move(table), std::move(attribute)};
    }
    return {fullName, std::string()};
}

DatenModell& Transfer::datenModell(const char* method) const {
    if (model_ == nullptr)
        throw EXili("EXili", 10,
                    "kein INTERLIS-Datenmodell geladen: der Transferdatei kann kein Modell "
                    "zugeordnet werden",
                    "Transfer", method, __LINE__, "interlis/itfParser");
    return model_->get_datenmodell();
}

void Transfer::beginTransfer() {
    state_ = State::Begun;
    target_->beginTransfer();
}

void Transfer::doBeschreibung(const std::string& text) {
    state_ = State::Described;
    target_->doBeschreibung(text);
}

void Transfer::doModellName(const std::string& name) {
    state_ = State::ModelLoaded;
    // A null model is not refused here; datenModell() throws when a model or topic begins.
    model_ = target_->doModellName(name);
}

void Transfer::doModellTransfer(const std::string& text) {
    state_ = State::ModelLoaded;
    model_ = target_->doModellTransfer(text);
}

void Transfer::beginModell(const std::string& name) {
    // Fetched first, so that a missing model throws before the state changes or the target hears
    // of it.
    DatenModell& model = datenModell("beginModell");
    state_ = State::InModel;
    target_->beginModell(name, model);
}

void Transfer::endModell() {
    state_ = State::AfterModel;
    target_->endModell();
}

void Transfer::beginThema(const std::string& name) {
    DatenModell& model = datenModell("beginThema");
    if (!model.has_thema(name)) {
        yyerr::instance().error("Thema <" + name + "> ist im Modell <" + model.name +
                                "> nicht definiert, Thema ignoriert");
        skippingTopic_ = true;
        return;
    }
    topic_ = &model.get_thema(name);
    state_ = State::InTopic;
    target_->beginThema(name, *topic_);
}

void Transfer::endThema() {
    // The target was never told of a skipped topic's beginning, so it gets no end either.
    if (skippingTopic_) {
        skippingTopic_ = false;
        state_ = State::InModel;
        return;
    }
    // A model table still open (after its main objects, or after area line tables whose main
    // table the file left out) ends with its topic.
    if (state_ == State::AfterMainObjects || state_ == State::TableOpen) closeTable();
    state_ = State::InModel;
    target_->endThema();
}

void Transfer::closeTable() {
    // Back in InTopic, beginTabelle() can go on in the same call to open the next table.
    state_ = State::InTopic;
    table_ = nullptr;
    target_->endTabelle();
}

void Transfer::beginTabelle(const std::string& fullName) {
    if (skippingTopic_) return;
    const TableName name = splitTableName(*topic_, fullName);

    // Another table ends the open model table. When only area line tables of the open table
    // have run, a different table means that the file left out their main table.
    if ((state_ == State::AfterMainObjects || state_ == State::TableOpen) &&
        name.table != table_->name)
        closeTable();
    if (!topic_->has_tabelle(name.table)) {
        const std::string model = topic_->datenmodell ? topic_->datenmodell->name : "";
        yyerr::instance().error("Tabelle <" + fullName + "> ist im Thema <" + topic_->name +
                                "> des Modells <" + model + "> nicht definiert, Tabelle ignoriert");
        // Holds until the matching endTabelle(); the table that was open before has already been
        // closed above.
        skippingTable_ = true;
        return;
    }
    // In TableOpen or AfterMainObjects the same model table goes on, so the target gets no second
    // beginTabelle().
    if (state_ == State::InTopic) {
        state_ = State::TableOpen;
        table_ = &topic_->get_tabelle(name.table);
        target_->beginTabelle(name.table, *table_);
    }

    // The position relative to the main table decides the kind of a line table. For table "A" with
    // attribute "B", "A_B" ahead of "A" is read as area lines, and "A_B" after "A" as surface
    // lines.
    if (name.attribute.empty()) {
        state_ = State::MainObjects;
        target_->beginBasis();
    } else if (state_ == State::TableOpen) {
        state_ = State::AreaLines;
        lineTableAttribute_ = &table_->get_attrdef().findAttribut(name.attribute);
        target_->beginGebiet(*lineTableAttribute_);
    } else if (state_ == State::AfterMainObjects) {
        state_ = State::SurfaceLines;
        lineTableAttribute_ = &table_->get_attrdef().findAttribut(name.attribute);
        target_->beginEinzelFlaeche(*lineTableAttribute_);
    }
}

void Transfer::endTabelle() {
    // state_ is left alone, because a skipped table never changed it.
    if (skipping()) {
        skippingTable_ = false;
        return;
    }
    switch (state_) {
        case State::AreaLines:
            state_ = State::TableOpen;
            lineTableAttribute_ = nullptr;
            target_->endGebiet();
            break;
        case State::SurfaceLines:
            // Not back to InTopic: further surface line tables of the same model table may follow,
            // and closeTable() ends it later.
            state_ = State::AfterMainObjects;
            lineTableAttribute_ = nullptr;
            target_->endEinzelFlaeche();
            break;
        case State::MainObjects:
            state_ = State::AfterMainObjects;
            // The iterator is bound to this table's attributes, so the next main table must build
            // its own.
            polylineAttributes_.reset();
            target_->endBasis();
            break;
        default:
            break;
    }
}

void Transfer::startPolylineAttributes() {
    polylineAttributes_ = std::make_unique<LinAttrIt>(table_->get_attrdef());
    polylineAttributes_->first();
}

void Transfer::doObjekt(LineTokenizer& line) {
    if (skipping()) return;
    if (state_ == State::MainObjects) {
        // Each object matches its polylines from the first attribute again. The iterator itself is
        // created only when a table's first polyline arrives.
        if (polylineAttributes_) polylineAttributes_->first();
        // get() would throw for an undefined TID; the text kept here names the object in the
        // message of beginLinie().
        if (line.isNull(1))
            objectTid_.assign("@");
        else
            objectTid_.assign(line.get(1));
    }
    // A skipped polyline that was never ended must not swallow the points of the next object.
    skippingPolyline_ = false;
    target_->doObjekt(line);
}

void Transfer::beginLinie(LineTokenizer& line) {
    if (skipping()) return;
    // In a line table every polyline belongs to the attribute that beginTabelle() found; main
    // objects take theirs from the iterator below.
    Attribut* attribute = lineTableAttribute_;
    if (state_ == State::MainObjects) {
        if (!polylineAttributes_) startPolylineAttributes();
        attribute = polylineAttributes_->current();
    }
    if (attribute == nullptr) {
        // The object has more polylines than its table has polyline attributes: a line
        // without an attribute has no place to go, so it is reported and left out.
        yyerr::instance().error("Tabelle <" + (table_ ? table_->name : std::string()) +
                                ">, Objekt <" + objectTid_ +
                                ">: mehr Linien als Linienattribute, Linie ignoriert");
        skippingPolyline_ = true;
        return;
    }
    target_->beginLinie(line, *attribute);
    // Set only after the target has accepted the beginning, so endLinie() reports an end only for
    // a polyline the target knows.
    polylineOpen_ = true;
}

void Transfer::endLinie() {
    if (skipping()) return;
    // An end may come without a beginning. It still uses up one attribute: if the first of two
    // polylines is missing this way, the next one goes to the second attribute.
    if (state_ == State::MainObjects && !polylineAttributes_) startPolylineAttributes();
    if (skippingPolyline_) {
        skippingPolyline_ = false;
    } else if (polylineOpen_) {
        polylineOpen_ = false;
        target_->endLinie();
    }
    // Past the last polyline attribute the iterator stays where it is.
    if (state_ == State::MainObjects && polylineAttributes_->current() != nullptr)
        polylineAttributes_->next();
}

void Transfer::doLinienPunkt(LineTokenizer& line) {
    // Points of a polyline left out by beginLinie() are dropped with it.
    if (!skippingPolyline_ && !skipping()) target_->doLinienPunkt(line);
}

void Transfer::doBogenPunkt(LineTokenizer& line) {
    if (!skippingPolyline_ && !skipping()) target_->doBogenPunkt(line);
}

// Before a model is loaded the default marks apply, so a caller must ask again after
// doModellName() or doModellTransfer().
ItfCodes Transfer::transferCodes() { return model_ ? ItfCodes::of(*model_) : ItfCodes(); }

void Transfer::endTransfer() { target_->endTransfer(); }

LineAnswer Transfer::editLine(const std::string& message, std::string& line) {
    return target_->editLine(message, line);
}
