// System functions that the program needs only once the user acts: the open-file dialog
// (comdlg32), the multimedia interface (winmm), and what answers a screen reader (oleacc with
// the COM libraries ole32 and oleaut32). Their DLLs load at the first call instead of at
// start-up, where each would pull several more DLLs in before the window could show.
#pragma once

#include <windows.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <oleacc.h>

namespace syslib {

// The function NAME of the system DLL named DLL, which is loaded from the system folder on first
// use (never a DLL of that name beside the program). Raises Exception naming the DLL, or the
// function, when it cannot be had.
FARPROC Function(const char* dll, const char* name);

BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR parms);
BOOL mciGetErrorStringA(MCIERROR code, LPSTR text, UINT size);

LRESULT LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN object);
HRESULT AccessibleObjectFromWindow(HWND window, DWORD objectId, REFIID riid, void** object);
HRESULT CoInitializeEx(LPVOID reserved, DWORD flags);
HRESULT CoDisconnectObject(LPUNKNOWN object, DWORD reserved);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);

}  // namespace syslib
