// Windows: a console shows text in its output code page; a file or a pipe gets UTF-8, which
// any reader of the output can rely on whatever the system's code pages are.
#include <io.h>
#include <windows.h>

#include "TextOut.h"

namespace tabledump {

const char kTextEol[] = "\r\n";

unsigned OutputCodePage(std::FILE* stream) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_CHAR && GetConsoleMode(h, &mode)) {
        const UINT cp = GetConsoleOutputCP();
        return cp != 0 ? cp : GetOEMCP();
    }
    return kUtf8;
}

}  // namespace tabledump
