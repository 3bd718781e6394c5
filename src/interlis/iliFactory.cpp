#include "interlis/iliFactory.h"

DatenDefinitionFactory::DatenDefinitionFactory() = default;
DatenDefinitionFactory::~DatenDefinitionFactory() = default;

#define KV_CREATE(Class) \
    Class* DatenDefinitionFactory::create##Class() { return new Class(); }

KV_MODEL_CLASSES(KV_CREATE)

#undef KV_CREATE
