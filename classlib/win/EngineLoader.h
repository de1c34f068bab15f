// The Windows part of data access, handed to core by the library's start-up (Entry.cpp). A
// program or test without the library's entry hands it over itself:
//     EnginePlatform() = WindowsEnginePlatform();
#pragma once

#include "core/Engine.h"

// dbengine.dll loaded on first use, the password dialog, and table text converted to the
// program's ANSI code page.
TEnginePlatform WindowsEnginePlatform();
