/*
 * Forwards calls to system functions whose DLLs are loaded on first use. Each wrapper keeps a
 * static pointer that Resolve fills through Function, which loads the DLL and looks the name up;
 * later calls go straight through the pointer. A DLL or function that cannot be had raises
 * Exception from the wrapper, apart from the error codes the function itself returns.
 */
#include "win/SystemLibrary.h"

#include <string>

#include "core/Exceptions.h"

namespace syslib {

namespace {
// A result of MAX_PATH or more means the folder did not fit and the buffer is unusable. The full
// path keeps the DLL search order out of play.
HMODULE Load(const char* dll) {
    char folder[MAX_PATH];
    UINT n = GetSystemDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return nullptr;
    return LoadLibraryA((std::string(folder, n) + '\\' + dll).c_str());
}

// Resolved once; the DLL stays loaded for the life of the process.
template <typename Fn>
Fn Resolve(Fn& slot, const char* dll, const char* name) {
    // If Function throws, the slot stays null and the next call tries again.
    if (!slot) slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(Function(dll, name)));
    return slot;
}
}  // namespace

FARPROC Function(const char* dll, const char* name) {
    HMODULE module = Load(dll);
    if (!module)
        throw Exception("Cannot load the system library " + std::string(dll) + " (error " +
                        std::to_string(GetLastError()) + ")");
    FARPROC function = GetProcAddress(module, name);
    if (!function) {
        FreeLibrary(module);
        throw Exception("The system library " + std::string(dll) + " has no function " + name);
    }
    // The module's reference is kept on purpose: freeing it could unload the code this address
    // points to.
    return function;
}

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn) {
    // The :: picks the SDK's declaration, not this wrapper; only its type is used, so no import
    // arises.
    static decltype(&::GetOpenFileNameW) fn;
    return Resolve(fn, "comdlg32.dll", "GetOpenFileNameW")(ofn);
}

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR parms) {
    static decltype(&::mciSendCommandA) fn;
    return Resolve(fn, "winmm.dll", "mciSendCommandA")(device, command, flags, parms);
}

BOOL mciGetErrorStringA(MCIERROR code, LPSTR text, UINT size) {
    static decltype(&::mciGetErrorStringA) fn;
    return Resolve(fn, "winmm.dll", "mciGetErrorStringA")(code, text, size);
}

LRESULT LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN object) {
    static decltype(&::LresultFromObject) fn;
    return Resolve(fn, "oleacc.dll", "LresultFromObject")(riid, wParam, object);
}

HRESULT AccessibleObjectFromWindow(HWND window, DWORD objectId, REFIID riid, void** object) {
    static decltype(&::AccessibleObjectFromWindow) fn;
    return Resolve(fn, "oleacc.dll", "AccessibleObjectFromWindow")(window, objectId, riid, object);
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD flags) {
    static decltype(&::CoInitializeEx) fn;
    return Resolve(fn, "ole32.dll", "CoInitializeEx")(reserved, flags);
}

HRESULT CoDisconnectObject(LPUNKNOWN object, DWORD reserved) {
    static decltype(&::CoDisconnectObject) fn;
    return Resolve(fn, "ole32.dll", "CoDisconnectObject")(object, reserved);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    static decltype(&::SysAllocStringLen) fn;
    return Resolve(fn, "oleaut32.dll", "SysAllocStringLen")(text, length);
}

}  // namespace syslib
