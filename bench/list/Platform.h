// What listbench needs of the system (Platform_posix.cpp, Platform_win.cpp).
#pragma once

// Bytes the process has read so far; -1 where the system does not tell.
long long BytesRead();
// Makes `path` the working folder; false when it cannot.
bool EnterFolder(const char* path);
// Hands data access its engine hooks where a program's start-up would (Windows: the loader of
// the engine's DLL); natively the linked engine is already in place.
void SetUpEngine();
