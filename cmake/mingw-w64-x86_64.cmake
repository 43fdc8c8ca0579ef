# Cross-builds the Windows x86_64 program with Debian's mingw-w64 toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PRISMOVA_MINGW_PREFIX x86_64-w64-mingw32)
# The posix thread model keeps std::thread and friends available; its winpthread is linked
# statically like the rest of the runtime.
set(CMAKE_C_COMPILER ${PRISMOVA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PRISMOVA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PRISMOVA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PRISMOVA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained exe: no libstdc++, libgcc or winpthread DLLs to ship beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Test programs run under Wine, in the one Wine prefix that belongs to this build tree; the
# end-to-end tests under tests/windows use it too.
set(CMAKE_CROSSCOMPILING_EMULATOR
  ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh --prefix ${CMAKE_BINARY_DIR}/wine/prefix)
