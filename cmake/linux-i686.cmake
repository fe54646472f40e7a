# Builds the native code for 32-bit x86 Linux with the host's gcc and Debian's g++-multilib: the
# product's word size (32-bit size_t) for the unit tests and the sanitizers. GoogleTest has to be
# built in the tree for it (BRACKWEN_GTEST_SOURCE_DIR); libpng is 64-bit only, so no converter.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(BRACKWEN_TOOLS OFF CACHE BOOL "" FORCE)
