#pragma once
// The host's parts of message and location objects, shared by the files of
// host/msg and by no one else.
#include <memory>
#include <string>
#include <vector>

#include "msg/msg_host.h"
#include "msg_location.h"
#include "msg_sys.h"

// The host's part of an error, information, warning or debug message.
struct MSG_HOST_PART {
    MSG_POST_TYPE type = MSG_POST_TYPE_ERROR;
    bool debug = false;
    std::string text;                  // formatted
    std::string module;                // debug messages
    MSG_D_LEVEL level = MSG_D_LEVEL_2; // debug messages
};

// What a message holds besides its text; every message may have it, also
// a do-nothing one, which owns what it was given and prints none of it.
struct MSG_ATTACHMENTS {
    std::vector<MSG_POST*> sub_messages; // owned; each one's parent is the holder
    std::vector<std::unique_ptr<MSG_GEN_LOC_OBJ>> locations;
};

// The host's part of a location object: a list (title and items) or one
// item, rendered when the object was built.
struct MSG_GEN_LOC_HOST_PART {
    bool list = false;
    bool attached = false;
    std::string title;
    std::vector<std::unique_ptr<MSG_GEN_LOC_OBJ>> items; // lists
    HOST::CAPTURED_LOCATION item;                        // the others
};

struct MSG_HOST_ACCESS {
    using REPORT_DATA = MSG_REPORT::DATA;
    static MSG_HOST_PART* part(MSG_BASE* m) { return m->m_host_part; }
    static const MSG_HOST_PART* part(const MSG_BASE* m) { return m->m_host_part; }
    static MSG_REPORT::DATA* data(MSG_REPORT* r) { return r->m_data; }
    static const MSG_REPORT::DATA* data(const MSG_REPORT* r) { return r->m_data; }
    static MSG_GEN_LOC_HOST_PART* part(MSG_GEN_LOC_OBJ* o) { return o->m_host_part; }
    static const MSG_GEN_LOC_HOST_PART* part(const MSG_GEN_LOC_OBJ* o) { return o->m_host_part; }
    static MSG_ATTACHMENTS* attachments(const MSG_POST* m) { return m->m_attachments; }
    // The attachments of a message, made when it has none yet.
    static MSG_ATTACHMENTS& make_attachments(MSG_POST* m)
    {
        if (!m->m_attachments) m->m_attachments = new MSG_ATTACHMENTS;
        return *m->m_attachments;
    }
    static MSG_POST*& parent(MSG_POST* m) { return m->m_parent; }
    static bool is_debug(const MSG_BASE* m) { return m->m_host_part && m->m_host_part->debug; }
};
