# Cross build for 64-bit Windows: only for running the Windows tests under wine64 on machines whose
# kernel cannot run 32-bit programs (the shipped Player.exe is the 32-bit build). The win32
# thread model, as in the 32-bit tree (see mingw-i686.cmake): the same run time, so what does
# not build or link for the shipped files does not here either.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static C++ runtime: the executables import only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# Plain ctest runs the .exe tests through wine (the harness sets WINEPREFIX and DISPLAY).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
