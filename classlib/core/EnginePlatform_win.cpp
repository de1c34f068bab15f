// On Windows data access starts with no hooks: the library's start-up hands over those of its
// Windows part (win/EngineLoader.h), which loads the engine's DLL.
#include "core/Engine.h"

TEnginePlatform InitialEnginePlatform() { return {}; }
