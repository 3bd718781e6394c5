// A model-aware target that records every call it receives, with the names of the model
// objects handed over, and supplies a model read from an .ili text.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "TempFile.h"
#include "interlis/iliDatDef.h"
#include "interlis/parse.h"
#include "itf/LineTokenizer.h"
#include "itf/TransferInterface.h"

// Puts one blank between tokens and "@" for an undefined one, whatever the line looked like: "OBJE
// 1 @x" becomes "OBJE 1 @ x" with the default codes.
inline std::string joinedTokens(const LineTokenizer& t) {
    std::string s;
    for (int i = 0; i < t.size(); ++i) {
        if (i > 0) s += ' ';
        s += t.isNull(i) ? std::string("@") : std::string(t.get(i));
    }
    return s;
}

// The temporary file exists as a local until the model has been read. The caller owns the returned
// model.
inline std::unique_ptr<TransferDef> modelFromText(const std::string& iliText) {
    TempFile file(iliText, ".ili");
    return readili(file.path(), nullptr);
}

// Each override turns its call into one text and hands it to `add`, so a test can compare a whole
// read with a list of strings. The two public flags are set by the test before the read.
class ModelRecorder : public TransferInterface {
public:
    // Takes over the model. doModellTransfer and doModellName lend it out as a raw pointer, so the
    // recorder must outlive the reader's use of it.
    explicit ModelRecorder(std::unique_ptr<TransferDef> model) : model_(std::move(model)) {}

    // Both the name passed in and that of the model object are recorded, so a call with the wrong
    // object shows up in the text.
    void beginModell(const std::string& name, DatenModell& m) override {
        add("beginModell " + name + " (" + m.name + ")");
    }
    void endModell() override { add("endModell"); }
    void beginThema(const std::string& name, Thema& t) override {
        add("beginThema " + name + " (" + t.name + ")");
    }
    void endThema() override { add("endThema"); }
    void beginTabelle(const std::string& name, Tabelle& t) override {
        add("beginTabelle " + name + " (" + t.name + ")");
    }
    void endTabelle() override { add("endTabelle"); }
    void doObjekt(LineTokenizer& l) override { add("doObjekt " + joinedTokens(l)); }
    void beginLinie(LineTokenizer& l, Attribut& a) override {
        add("beginLinie " + joinedTokens(l) + " -> " + a.name);
    }
    void endLinie() override { add("endLinie"); }
    void doLinienPunkt(LineTokenizer& l) override { add("doLinienPunkt " + joinedTokens(l)); }
    void doBogenPunkt(LineTokenizer& l) override { add("doBogenPunkt " + joinedTokens(l)); }
    void beginTransfer() override { add("beginTransfer"); }
    void endTransfer() override { add("endTransfer"); }
    void doBeschreibung(const std::string& text) override { add("doBeschreibung " + text); }
    // The text is recorded but not parsed: the answer is the model given at construction, as in
    // doModellName.
    TransferDef* doModellTransfer(const std::string& text) override {
        add("doModellTransfer " + text);
        return model_.get();
    }
    TransferDef* doModellName(const std::string& name) override {
        add("doModellName " + name);
        return model_.get();
    }
    void beginGebiet(Attribut& a) override { add("beginGebiet " + a.name); }
    void endGebiet() override { add("endGebiet"); }
    void beginBasis() override { add("beginBasis"); }
    void endBasis() override { add("endBasis"); }
    void beginEinzelFlaeche(Attribut& a) override { add("beginEinzelFlaeche " + a.name); }
    void endEinzelFlaeche() override { add("endEinzelFlaeche"); }
    // Leaves the line unchanged. The message goes to `offered` even when recordCalls is false, so
    // wrong lines can be counted in large files. A test that expects wrong lines has to set
    // skipWrongLines, as the default answer is Abort.
    LineAnswer editLine(const std::string& message, std::string& line) override {
        add("editLine " + line);
        offered.push_back(message);
        return skipWrongLines ? LineAnswer::SkipAlways : LineAnswer::Abort;
    }

    // Set false to keep the calls out of memory when reading large files.
    bool recordCalls = true;
    bool skipWrongLines = false;
    std::vector<std::string> calls;
    std::vector<std::string> offered;

protected:
    // The one place where calls are stored, virtual so that a derived recorder can treat them
    // differently. The caller has already built the text, even if it is then dropped.
    virtual void add(std::string call) {
        if (recordCalls) calls.push_back(std::move(call));
    }

    std::unique_ptr<TransferDef> model_;
};
