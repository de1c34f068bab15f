// The process entry lives in the library (Entry.cpp: WinMain). It sets up the library, calls
// the program's main block, and is the last-chance handler: an exception that escapes the main
// block is shown in the "Application Error" box and the process exits with code 1.
#pragma once

// Defined by the program (app/main.cpp): Initialize, CreateForm..., Run. Catches nothing.
void ProgramMain();
