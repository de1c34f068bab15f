// The hooks data access starts with. Natively the engine is linked in, there is no password
// prompt, and text is handed on byte for byte. On Windows there are none: the library's start-up
// hands over those of its Windows part (win/EngineLoader.h).
#include "core/Engine.h"

#ifndef _WIN32

namespace {

const dbe_api* LoadLinked(dbe_status& status) {
    const dbe_api* api = dbe_get_api(DBE_API_VERSION);
    if (!api)
        status = DBE_E_VERSION_MISMATCH;
    return api;
}

bool NoPrompt(std::string&) { return false; }

std::string SameBytes(std::string_view text, unsigned) { return std::string(text); }

unsigned TableCodePage() { return 0; }

}  // namespace

TEnginePlatform InitialEnginePlatform() {
    TEnginePlatform p;
    p.load = LoadLinked;
    p.unload = nullptr;
    p.askPassword = NoPrompt;
    p.toAnsi = SameBytes;
    p.ansiCodePage = TableCodePage;
    return p;
}

#else

TEnginePlatform InitialEnginePlatform() { return {}; }

#endif
