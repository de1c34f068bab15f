// The Windows platform part of data access: dbengine.dll loaded on first use, the password
// dialog, and table text converted to the program's ANSI code page.
#include <windows.h>

#include <string>

#include <textconv/TextConv.h>

#include "win/EngineLoader.h"
#include "win/PasswordDialog.h"

namespace {

HMODULE g_engine = nullptr;

// Looks for the engine beside the executable first, then on the usual search path.
const dbe_api* LoadDll(dbe_status& status) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    dir.erase(dir.find_last_of('\\') + 1);
    g_engine = LoadLibraryA((dir + "dbengine.dll").c_str());
    if (!g_engine)
        g_engine = LoadLibraryA("dbengine.dll");
    if (!g_engine) {
        status = DBE_E_ENGINE_UNAVAILABLE;
        return nullptr;
    }
    auto get = reinterpret_cast<dbe_get_api_fn>(
        reinterpret_cast<void*>(GetProcAddress(g_engine, "dbe_get_api")));
    const dbe_api* api = get ? get(DBE_API_VERSION) : nullptr;
    if (!api || api->version != DBE_API_VERSION || api->size < sizeof(dbe_api)) {
        status = get ? DBE_E_VERSION_MISMATCH : DBE_E_ENGINE_UNAVAILABLE;
        FreeLibrary(g_engine);
        g_engine = nullptr;
        return nullptr;
    }
    return api;
}

void UnloadDll() {
    if (g_engine)
        FreeLibrary(g_engine);
    g_engine = nullptr;
}

std::string ToAnsi(std::string_view text, unsigned codePage) {
    const unsigned acp = GetACP();
    std::string out;
    if (text.empty() || codePage == 0 || codePage == acp ||
        !textconv::Convert(codePage, acp, text, out, textconv::Fit::kBestFit))
        return std::string(text);
    return out;
}

unsigned AnsiCodePage() { return GetACP(); }

}  // namespace

TEnginePlatform WindowsEnginePlatform() {
    TEnginePlatform p;
    p.load = LoadDll;
    p.unload = UnloadDll;
    p.askPassword = ShowPasswordDialog;
    p.toAnsi = ToAnsi;
    p.ansiCodePage = AnsiCodePage;
    return p;
}
