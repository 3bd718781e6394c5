/*
 * Defines the create operations by running one macro over KV_MODEL_CLASSES; a class added to that
 * list also needs its declaration in the header.
 */
#include "interlis/iliFactory.h"

DatenDefinitionFactory::DatenDefinitionFactory() = default;
DatenDefinitionFactory::~DatenDefinitionFactory() = default;

#define KV_CREATE(Class)                                             \
    std::unique_ptr<Class> DatenDefinitionFactory::create##Class() { \
        return std::make_unique<Class>();                            \
    }

KV_MODEL_CLASSES(KV_CREATE)

#undef KV_CREATE
