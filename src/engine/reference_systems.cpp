/*
 * Looks up one EPSG code in PROJ's database and copies the answer, turned into code page 1252,
 * into a SpatialReference. Each call makes and frees its own PROJ context, so calls share no state
 * here. No context, no object or no WKT gives an empty result, while a missing name or scope does
 * not.
 */
#include "engine/reference_systems.h"

#include <proj.h>

#include <memory>
#include <string>

#include "basics/textconv.h"

namespace engine {
namespace {

struct ContextCloser {
    void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct ObjectCloser {
    void operator()(PJ* object) const { proj_destroy(object); }
};

}  // namespace

std::optional<SpatialReference> epsgReference(int code) {
    if (code <= 0) return std::nullopt;
    std::unique_ptr<PJ_CONTEXT, ContextCloser> context;
    try {
        context.reset(proj_context_create());
    } catch (const EngineError&) {
        // Without PROJ (loaded only now, see loaded_library.h) no code is known.
    }
    if (!context) return std::nullopt;
    // An unknown code is an answer here, not a message on standard error.
    proj_log_level(context.get(), PJ_LOG_NONE);
    const std::string text = std::to_string(code);
    // Declared after the context and so destroyed before it, as PROJ objects need their context.
    std::unique_ptr<PJ, ObjectCloser> crs(proj_create_from_database(
        context.get(), "EPSG", text.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs) return std::nullopt;
    const char* wkt = proj_as_wkt(context.get(), crs.get(), PJ_WKT1_GDAL, nullptr);
    if (!wkt || !*wkt) return std::nullopt;
    SpatialReference reference;
    reference.srid = code;
    const char* name = proj_get_name(crs.get());
    // Without a name, code 25832 is called "EPSG:25832".
    reference.name = utf8ToCp1252(name && *name ? name : ("EPSG:" + text).c_str());
    reference.organization = "EPSG";
    reference.organizationCode = code;
    // PROJ's strings belong to the object, hence the copy before crs goes.
    reference.definition = utf8ToCp1252(wkt);
    const char* scope = proj_get_scope(crs.get());
    if (scope && *scope) reference.description = utf8ToCp1252(scope);
    return reference;
}

}  // namespace engine
