// The attribute types' links and their construction defaults.
#include <gtest/gtest.h>

#include <functional>

#include "ili_test_util.h"

using ilitest::thrown;

namespace {

// One row of the table below: an action that must fail, and the class, method and text its
// exception must carry.
struct SecondAttach {
    const char* what;
    std::function<void()> attachTwice;
    // The class name reported in the exception, which can differ from the owner's type: rows for
    // Einzelflaeche and Gebiet both expect "Flaechentyp".
    const char* className;
    const char* methodName;
    const char* message;
};

// Builds an action that attaches two parts of the same kind to one owner. T and Part are named by
// the caller, while Attach is deduced from the lambda.
template <class T, class Part, class Attach>
std::function<void()> twice(Attach attach) {
    // The lambda is captured by copy because the returned function outlives this call. Owner and
    // parts are created when the function runs, so the rows share no objects.
    return [attach] {
        T owner;
        attach(owner, std::make_unique<Part>());
        auto second = std::make_unique<Part>();
        // Expected to throw. Owner and first part are then destroyed while the stack unwinds.
        attach(owner, std::move(second));
    };
}

// A link that holds one part refuses another instead of replacing it. The number is 3 in all rows,
// so class, method and message have to tell the links apart.
TEST(TypeLinks, SecondAttachThrowsAssoc3WithItsOwnMessage) {
    const std::vector<SecondAttach> rows = {
        {"polyline vertices",
         twice<Linientyp, Stuetzpunkte>([](Linientyp& l, std::unique_ptr<Stuetzpunkte>&& p) {
             l.attach_stuetzpunkte(std::move(p));
         }),
         "Linientyp", "attach_stuetzpunkte", "schon ein <stuetzpunkte> verbunden"},
        {"polyline overlaps",
         twice<Linientyp, SchnittDef>([](Linientyp& l, std::unique_ptr<SchnittDef>&& p) {
             l.attach_schnittdef(std::move(p));
         }),
         "Linientyp", "attach_schnittdef", "schon ein <schnittdef> verbunden"},
        {"polyline form", twice<Linientyp, Form>([](Linientyp& l, std::unique_ptr<Form>&& p) {
             l.attach_form(std::move(p));
         }),
         "Linientyp", "attach_form", "schon ein <form> verbunden"},
        {"surface vertices",
         twice<Einzelflaeche, Stuetzpunkte>(
             [](Einzelflaeche& s, std::unique_ptr<Stuetzpunkte>&& p) {
                 s.attach_stuetzpunkte(std::move(p));
             }),
         "Flaechentyp", "attach_stuetzpunkte", "schon ein <stuetzpunkte> verbunden"},
        {"area line attributes",
         twice<Gebiet, AttrDef>(
             [](Gebiet& g, std::unique_ptr<AttrDef>&& p) { g.attach_linattrDef(std::move(p)); }),
         "Flaechentyp", "attach_linattrDef", "schon ein <linattrDef> verbunden"},
        {"area overlaps", twice<Gebiet, SchnittDef>([](Gebiet& g, std::unique_ptr<SchnittDef>&& p) {
             g.attach_schnittdef(std::move(p));
         }),
         "Flaechentyp", "attach_schnittdef", "schon ein <schnittdef> verbunden"},
        {"surface form",
         twice<Einzelflaeche, Form>(
             [](Einzelflaeche& s, std::unique_ptr<Form>&& p) { s.attach_form(std::move(p)); }),
         "Flaechentyp", "attach_form", "schon ein <form> verbunden"},
        {"vertex type",
         twice<Stuetzpunkte, LokalAttribut>(
             [](Stuetzpunkte& s, std::unique_ptr<LokalAttribut>&& p) {
                 s.attach_koordtyp(std::move(p));
             }),
         "Stuetzpunkte", "attach_koordtyp", "schon ein <koordtyp> verbunden"},
        {"sub-enumeration",
         twice<Element, Aufzaehlung>([](Element& e, std::unique_ptr<Aufzaehlung>&& p) {
             e.attach_unterAufzaehlung(std::move(p));
         }),
         "Element", "attach_unterAufzaehlung", "schon ein <unterAufzaehlung> verbunden"},
    };
    for (const SecondAttach& row : rows) {
        // Adds the row's description to a failure message, since all rows fail at the same source
        // lines.
        SCOPED_TRACE(row.what);
        EXassoc e = thrown<EXassoc>(row.attachTwice);
        EXPECT_EQ(e.number, 3);
        EXPECT_EQ(e.className, row.className);
        EXPECT_EQ(e.methodName, row.methodName);
        EXPECT_EQ(e.getMessage(), row.message);
    }
}

// The raw pointers are kept so that the parts can be inspected after they have been handed over.
// They stay valid as long as their owner, here a local object of the test.
TEST(TypeLinks, AttachSetsTheBackPointersOfTheParts) {
    Linientyp line;
    auto* form = new Form();
    auto* vertices = new Stuetzpunkte();
    auto* overlaps = new SchnittDef();
    line.attach_form(adopt(form));
    line.attach_stuetzpunkte(adopt(vertices));
    line.attach_schnittdef(adopt(overlaps));
    EXPECT_EQ(form->linientyp, &line);
    EXPECT_EQ(vertices->linientyp, &line);
    EXPECT_EQ(overlaps->linientyp, &line);
    // A Form has one back pointer for each kind of owner, and attaching it to a line must leave
    // the one for surfaces null.
    EXPECT_EQ(form->flaechentyp, nullptr);

    Einzelflaeche surface;
    auto* sform = new Form();
    surface.attach_form(adopt(sform));
    EXPECT_EQ(sform->flaechentyp, &surface);

    Aufzaehlung top;
    auto* e = new Element();
    top.add_element(adopt(e));
    auto* sub = new Aufzaehlung();
    e->attach_unterAufzaehlung(adopt(sub));
    // Links upwards alternate: an element points to the enumeration that contains it, and a
    // sub-enumeration to the element it refines. A null element marks the outermost enumeration.
    EXPECT_EQ(e->aufzaehlung, &top);
    EXPECT_EQ(sub->element, e);
    EXPECT_EQ(top.element, nullptr);
}

// Numbers start at 0, texts and lists empty and links null. The objects are local variables, so a
// member without an initializer would hold an indeterminate value here.
TEST(TypeConstruction, NewObjectsAreEmpty) {
    Koord3 k;
    EXPECT_EQ(k.minOst, 0);
    EXPECT_EQ(k.maxHoehe, 0);
    Winkel w;
    EXPECT_EQ(w.einheit, 0);
    Text t;
    EXPECT_EQ(t.laenge, 0);
    Form f;
    EXPECT_EQ(f.formen, 0);
    EXPECT_TRUE(f.kommentare.empty());
    Gebiet g;
    EXPECT_EQ(g.linattrDef, nullptr);
    EXPECT_EQ(g.schnittdef, nullptr);
    Stuetzpunkte s;
    EXPECT_TRUE(s.basis.empty());
    EXPECT_EQ(s.koordtyp, nullptr);
}

// A dynamic_cast of a pointer gives null when the type does not match, so code can ask an
// Attributtyp for its kind. Both Gebiet and Einzelflaeche count as Flaechentyp, and a Flaechentyp
// is not a Basistyp.
TEST(TypeConstruction, KindsAreToldApartByDynamicType) {
    std::unique_ptr<Attributtyp> area(new Gebiet());
    std::unique_ptr<Attributtyp> surface(new Einzelflaeche());
    std::unique_ptr<Attributtyp> text(new Text());
    EXPECT_NE(dynamic_cast<Flaechentyp*>(area.get()), nullptr);
    EXPECT_NE(dynamic_cast<Flaechentyp*>(surface.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Flaechentyp*>(text.get()), nullptr);
    EXPECT_NE(dynamic_cast<Basistyp*>(text.get()), nullptr);
    EXPECT_EQ(dynamic_cast<Basistyp*>(area.get()), nullptr);
}

// Deep enumerations are deleted recursively; a depth the parser accepts must be deletable.
TEST(TypeDestruction, DeepEnumerationIsDeleted) {
    auto top = std::make_unique<Aufzaehlung>();
    Aufzaehlung* level = top.get();
    // Every pass hangs one element and its sub-enumeration below the current level and then steps
    // down into it. After 5000 passes 10000 objects hang below top in a single chain.
    for (int i = 0; i < 5000; ++i) {
        auto* e = new Element();
        level->add_element(adopt(e));
        auto* sub = new Aufzaehlung();
        e->attach_unterAufzaehlung(adopt(sub));
        level = sub;
    }
    // Deleting the top starts the whole chain of nested destructor calls. Running out of stack
    // would crash the test program here rather than fail an expectation, so reaching the next line
    // is the result.
    top.reset();
    SUCCEED();
}

}  // namespace
