// Library shutdown steps. A library module that must tear down at process end (for example the
// database sessions) registers a step; the Windows entry runs the steps last-registered first
// when the program ends, before the application object and its remaining containers are freed.
#pragma once

#include <functional>

namespace finalization {
void Add(std::function<void()> step);
// Runs and forgets every step, last-added first; an exception from a step is swallowed.
void RunAll();
}  // namespace finalization
