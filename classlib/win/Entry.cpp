// The process entry and the last-chance handler.
#include "win/Entry.h"

#include <windows.h>

#include <optional>
#include <string>

#include <textconv/TextConv.h>

#include "core/Description.h"
#include "core/Engine.h"
#include "core/Exceptions.h"
#include "core/Finalization.h"
#include "core/Screen.h"
#include "core/Strings.h"
#include "win/Application.h"
#include "win/EngineLoader.h"

namespace {

// Returns a copy of the RCDATA resource named after the class, or nothing if the program has none.
// The name is copied first because a string_view need not end in a zero, which FindResourceA
// requires.
std::optional<std::string> FindDescription(std::string_view className) {
    std::string name(className);
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC res = FindResourceA(module, name.c_str(), reinterpret_cast<LPCSTR>(RT_RCDATA));
    if (!res) return std::nullopt;
    HGLOBAL data = LoadResource(module, res);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes) return std::nullopt;
    // The length comes from the resource, not from a terminator, so zero bytes inside the data
    // survive. Resource memory needs no release.
    return std::string(static_cast<const char*>(bytes), SizeofResource(module, res));
}

// 16-bit text to the running thread's ANSI code page; missing letters become the default char.
std::string ToThreadAnsi(std::u16string_view text) {
    std::string out;
    textconv::FromUtf8(textconv::ThreadAnsiCodePage(), textconv::FromUtf16(text), out, textconv::Fit::kBestFit);
    return out;
}

// Module file name (without directory) and module-relative offset of a code address.
void LocateAddress(void* address, std::string& module, std::uint32_t& offset) {
    HMODULE handle = nullptr;
    // A null address, or one outside any loaded module, falls back to the executable. The
    // reference count is left unchanged, so there is no handle to free.
    if (!address ||
        !GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &handle))
        handle = GetModuleHandleA(nullptr);
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(handle, path, MAX_PATH);
    std::string full = path;
    auto slash = full.find_last_of("\\/");
    module = slash == std::string::npos ? full : full.substr(slash + 1);
    // With a module loaded at 0x400000, address 0x401234 gives offset 0x1234; a null address gives
    // 0.
    offset = address ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                                  reinterpret_cast<std::uintptr_t>(handle))
                     : 0;
}

void ShowLastChance(const char* className, const std::string& message, void* address) {
    std::string module;
    std::uint32_t offset = 0;
    LocateAddress(address, module, offset);
    std::string text = FormatLastChance(className, module, offset, message);
    MessageBoxA(nullptr, text.c_str(), "Application Error", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

void StartLibrary() {
    // Screen comes first because forms register with it as they are constructed, and Application
    // comes last, once the providers are in place.
    Screen = new TScreen;
    HDC dc = GetDC(nullptr);
    Screen->SetPixelsPerInch(GetDeviceCaps(dc, LOGPIXELSY));
    ReleaseDC(nullptr, dc);
    desc::SetProvider(FindDescription);
    desc::SetWideConverter(ToThreadAnsi);
    EnginePlatform() = WindowsEnginePlatform();
    Application = new TApplication(nullptr);
}

// Library shutdown: its modules' steps (database sessions...), then the application object
// with whatever it still owns, then the screen.
void StopLibrary() {
    finalization::RunAll();
    delete Application;
    // Cleared only after the delete, since a form destroyed along with its owner still calls
    // Application->FormDestroyed, and then needs Screen too.
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    int exitCode = 0;
    try {
        StartLibrary();
        ProgramMain();
    } catch (const Exception& e) {
        // Only the library's own exceptions carry a raise address; the other handlers pass null
        // and so report the executable with offset 0.
        ShowLastChance(e.ClassName(), e.Message(), e.RaiseAddress());
        exitCode = 1;
    } catch (const std::exception& e) {
        ShowLastChance("Exception", e.what(), nullptr);
        exitCode = 1;
    } catch (...) {
        ShowLastChance("Exception", "Unknown exception", nullptr);
        exitCode = 1;
    }
    // Runs after a failure as well, so whatever start-up managed to create is released. An
    // exception in here shows no box and only turns exit code 0 into 1.
    try {
        // The exit procedure that Run installed; skipped when start-up failed.
        if (exitCode == 0 && Application && Application->ShutdownPending()) Application->Shutdown();
        StopLibrary();
    } catch (...) {
        if (exitCode == 0) exitCode = 1;
    }
    return exitCode;
}
