#pragma once
// The fitter messenger: an operation queues the user messages of one step
// and posts them together when the step is over, in the order queued.
//
// A message may name the atoms it is about: they are attached as its
// location list when it is queued, so the posted message points at them.
//
// Journal: each post journals "FITCC_MSGR::post(<count>)". The messenger
// owns what it holds: messages still queued when it goes are deleted
// unposted.
#include <vector>
#include "host_api.h"

class CDB_ATOM_NODE;
class FITCC_ENV;
class MSG_POST;

class HOST_API FITCC_MSGR {
public:
    explicit FITCC_MSGR(FITCC_ENV* env) : m_env(env) {}
    ~FITCC_MSGR();
    FITCC_MSGR(const FITCC_MSGR&) = delete;
    FITCC_MSGR& operator=(const FITCC_MSGR&) = delete;

    FITCC_ENV* get_env() const { return m_env; }
    // Takes the message (null is ignored).
    void add_msg(MSG_POST* message);
    // The same with the atoms it names (either may be null).
    void add_msg(MSG_POST* message, const CDB_ATOM_NODE* location, const CDB_ATOM_NODE* second_location);
    int get_num_queued() const { return static_cast<int>(m_queued.size()); }
    // Posts every queued message to the default report and deletes it;
    // answers how many went out.
    int post();

private:
    FITCC_ENV* m_env;
    std::vector<MSG_POST*> m_queued;
};
