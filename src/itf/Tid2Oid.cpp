#include "itf/Tid2Oid.h"

#include "basics/bxex.h"

Tid2Oid::~Tid2Oid() = default;

void Tid2Oid::add(std::string_view tid, int oid)
{
    const auto it = map_.find(tid);
    if (it != map_.end())
        it->second = oid;
    else
        map_.emplace(std::string(tid), oid);
}

bool Tid2Oid::has(std::string_view tid) const { return map_.find(tid) != map_.end(); }

int Tid2Oid::get(std::string_view tid) const
{
    const auto it = map_.find(tid);
    if (it == map_.end())
        throw EXili("EXili", 1, "kein Eintrag mit dieser TID '" + std::string(tid) + "'", "Tid2Oid", "get",
                    __LINE__, "interlis/itfParser");
    return it->second;
}
