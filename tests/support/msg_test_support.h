#pragma once
// A fixture for tests that post messages: a clean message system and
// settings, with posted lines kept off standard output.
#include <gtest/gtest.h>

#include <string>

#include "cfg.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"
#include "msg/msg_host.h"
#include "msg_sys.h"

namespace TEST {

class MESSAGE_TEST : public ::testing::Test {
protected:
    void SetUp() override
    {
        HOST::msg_reset();
        HOST::cfg_reset();
        HOST::msg_set_echo(false);
    }
    void TearDown() override
    {
        HOST::msg_set_echo(true);
        HOST::cfg_reset();
    }
};

// The same with debug lines captured: the message system initialised, the
// debug setting on, and no host operation failed by injection.
class DEBUG_MESSAGE_TEST : public MESSAGE_TEST {
protected:
    void SetUp() override
    {
        MESSAGE_TEST::SetUp();
        HOST::fault_clear();
        HOST::msg_initialize();
        cfg_set_on("host_debug_messages");
    }
    void TearDown() override
    {
        HOST::fault_clear();
        MESSAGE_TEST::TearDown();
    }
};

// Whether a captured debug line has exactly this text.
inline bool debug_has(const std::string& text)
{
    for (const HOST::CAPTURED_DEBUG_LINE& d : HOST::msg_debug_lines())
        if (d.text == text) return true;
    return false;
}

// The post type of a severity letter of a message table.
inline MSG_POST_TYPE type_of(char severity)
{
    return severity == 'E' ? MSG_POST_TYPE_ERROR : severity == 'I' ? MSG_POST_TYPE_INFO : MSG_POST_TYPE_WARNING;
}

} // namespace TEST
