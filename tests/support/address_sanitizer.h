// Whether the build runs under AddressSanitizer: GCC says so with __SANITIZE_ADDRESS__, clang
// through __has_feature. The one probe the tests and the fuzz target share.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BRACKWEN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRACKWEN_ADDRESS_SANITIZER 1
#endif
#endif
