// POSIX: the process's read bytes from /proc.
#include <unistd.h>

#include <fstream>
#include <string>

#include "Platform.h"

// Scans /proc/self/io word by word for the number after "rchar:", and gives -1 if the file or key
// is missing.
long long BytesRead() {
    std::ifstream f("/proc/self/io");
    std::string k;
    long long v = -1;
    while (f >> k)
        if (k == "rchar:") {
            f >> v;
            break;
        }
    return v;
}

bool EnterFolder(const char* path) { return chdir(path) == 0; }

void SetUpEngine() {}
