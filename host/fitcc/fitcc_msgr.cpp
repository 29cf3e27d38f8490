// The fitter messenger: messages queued by a step, posted together.
#include "fitcc_msgr.h"
#include "gen/host_journal.h"
#include "msg_base.h"
#include "msg_location.h"

FITCC_MSGR::~FITCC_MSGR()
{
    for (MSG_POST* m : m_queued) delete m;
}

void FITCC_MSGR::add_msg(MSG_POST* message)
{
    if (message != nullptr) m_queued.push_back(message);
}

void FITCC_MSGR::add_msg(MSG_POST* message, const CDB_ATOM_NODE* location, const CDB_ATOM_NODE* second_location)
{
    if (message == nullptr) return;
    for (const CDB_ATOM_NODE* atom : {location, second_location})
        if (atom != nullptr) msg_add_gen_loc_obj_to_msg(message, new MSG_GEN_LOC_NODE(atom));
    m_queued.push_back(message);
}

int FITCC_MSGR::post()
{
    HOST::journal("FITCC_MSGR::post", static_cast<int>(m_queued.size()));
    // Take the queue first: a message posted here may not come back to it.
    std::vector<MSG_POST*> queued;
    queued.swap(m_queued);
    int posted = 0;
    for (size_t k = 0; k < queued.size(); ++k) {
        MSG_POST* m = queued[k];
        queued[k] = nullptr;
        posted += msg_post(m, nullptr) != 0 ? 1 : 0;
    }
    return posted;
}
