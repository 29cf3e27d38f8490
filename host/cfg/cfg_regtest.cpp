// Regression-test keys: a (section, key) -> text store that a regression
// harness reads after a run. Regression mode is off unless the host
// switches it on; fault injection flips the mode query.
#include "tst.h"
#include "cfg/cfg_host.h"
#include "gen/host_journal.h"

#include <map>
#include <mutex>
#include <utility>

namespace {
struct STORE {
    std::mutex mutex;
    bool regtest = false;
    std::map<std::pair<std::string, std::string>, std::string> keys;
};
STORE& store()
{
    static STORE* s = new STORE;
    return *s;
}
} // namespace

bool tst_is_regtest_mode()
{
    HOST::journal("tst_is_regtest_mode");
    STORE& s = store();
    bool on;
    {
        std::lock_guard<std::mutex> g(s.mutex);
        on = s.regtest;
    }
    return HOST::answer("tst_is_regtest_mode", on);
}

std::string tst_get_value(const std::string& section, const std::string& key)
{
    HOST::journal("tst_get_value", section, key);
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    auto it = s.keys.find({section, key});
    return it == s.keys.end() ? std::string() : it->second;
}

void tst_set_value(const std::string& section, const std::string& key, const std::string& value)
{
    HOST::journal("tst_set_value", section, key, value);
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    s.keys[{section, key}] = value;
}

namespace HOST {

void tst_set_regtest_mode(bool on)
{
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    s.regtest = on;
}

void tst_reset()
{
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    s.regtest = false;
    s.keys.clear();
}

std::map<std::pair<std::string, std::string>, std::string> tst_keys()
{
    STORE& s = store();
    std::lock_guard<std::mutex> g(s.mutex);
    return s.keys;
}

} // namespace HOST
