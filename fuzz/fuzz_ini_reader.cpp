// The settings reader on any text: it keeps the whole file or nothing,
// and a refusal names the line.
#include "cfg/cfg_host.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FUZZ::init_host();
    std::string error;
    if (!HOST::cfg_load_ini_text(FUZZ::text_of(data, size), "fuzz.ini", &error) &&
        error.compare(0, 9, "fuzz.ini:") != 0)
        std::abort();
    HOST::cfg_reset();
    FUZZ::end_input();
    return 0;
}
