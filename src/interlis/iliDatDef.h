// The whole INTERLIS model structure in one include: the definition tree, the attribute types
// and the factory that creates them.
#pragma once

#include "interlis/iliFactory.h"
#include "interlis/iliModel.h"
#include "interlis/iliTypes.h"
