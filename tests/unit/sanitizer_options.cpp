// Under AddressSanitizer, fresh heap bytes are filled with 0xBE (up to 256 MiB per buffer, not just
// the default first 4 KiB), so a decoder byte that should be 0 but was never written shows up as
// a difference instead of passing on a page that happened to be zero. Settings in ASAN_OPTIONS
// still take precedence.
#include "address_sanitizer.h"

#if defined(BRACKWEN_ADDRESS_SANITIZER)
extern "C" const char* __asan_default_options()
{
    return "malloc_fill_byte=190:max_malloc_fill_size=268435456";
}
#endif
