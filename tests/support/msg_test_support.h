#pragma once
// A fixture for tests that post messages: a clean message system and
// settings, with posted lines kept off standard output.
#include <gtest/gtest.h>

#include "cfg/cfg_host.h"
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

// The post type of a severity letter of a message table.
inline MSG_POST_TYPE type_of(char severity)
{
    return severity == 'E' ? MSG_POST_TYPE_ERROR : severity == 'I' ? MSG_POST_TYPE_INFO : MSG_POST_TYPE_WARNING;
}

} // namespace TEST
