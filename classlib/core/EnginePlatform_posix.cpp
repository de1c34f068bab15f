// The hooks data access starts with natively: the engine is linked in, there is no password
// prompt, and text is handed on byte for byte.
#include "core/Engine.h"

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
