// Windows: the process's I/O counters; the engine's DLL through the library's loader.
#include <direct.h>
#include <windows.h>

#include "Platform.h"
#include "core/Engine.h"
#include "win/EngineLoader.h"

long long BytesRead() {
    IO_COUNTERS io{};
    GetProcessIoCounters(GetCurrentProcess(), &io);
    return static_cast<long long>(io.ReadTransferCount);
}

bool EnterFolder(const char* path) { return _chdir(path) == 0; }

void SetUpEngine() { EnginePlatform() = WindowsEnginePlatform(); }
