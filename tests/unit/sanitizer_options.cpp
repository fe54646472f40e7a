// Under AddressSanitizer, fresh heap bytes are filled with 0xBE (up to 256 MiB per buffer, not just
// the default first 4 KiB), so a decoder byte that should be 0 but was never written shows up as
// a difference instead of passing on a page that happened to be zero. Settings in ASAN_OPTIONS
// still take precedence.
#if defined(__SANITIZE_ADDRESS__)
#define BRACKWEN_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRACKWEN_HAS_ASAN 1
#endif
#endif

#if defined(BRACKWEN_HAS_ASAN)
extern "C" const char* __asan_default_options()
{
    return "malloc_fill_byte=190:max_malloc_fill_size=268435456";
}
#endif
