#pragma once
// Hold repair by incremental re-routing: the object finalize runs once.
#include <memory>

class KORVA_SPAR {
public:
    static std::shared_ptr<KORVA_SPAR> create();
    virtual ~KORVA_SPAR();
    virtual bool run() = 0;
};
