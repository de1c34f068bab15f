# Cross build for 32-bit Windows with mingw-w64, the compilers of the win32 thread model: their
# run time calls Windows directly, where the posix model links a threads library that imports
# GetTickCount64 and so keeps the programs off Windows XP. That run time has no std::mutex or
# std::thread (GoogleTest gets what it needs from tests/support/gtest-win32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static C++ runtime: the executables import only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Plain ctest runs the .exe tests through wine (the harness sets WINEPREFIX and DISPLAY).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
