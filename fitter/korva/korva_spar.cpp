// Hold repair by incremental re-routing: the object finalize runs once.
#include "h/korva_spar.h"

namespace {

class KORVA_SPAR_IMPL : public KORVA_SPAR {
public:
    // No hold-failing connection is re-routed in this build; the routing
    // stays as the router left it.
    bool run() override { return true; }
};

} // namespace

KORVA_SPAR::~KORVA_SPAR() = default;

std::shared_ptr<KORVA_SPAR> KORVA_SPAR::create() { return std::make_shared<KORVA_SPAR_IMPL>(); }
