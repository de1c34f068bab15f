#pragma once
#include <string>

// The dialog's filter text ("description|patterns|...") as the system dialog takes it: every
// bar becomes a null character and the list ends in two nulls. An empty filter gives an empty
// string, for which no filter is handed over at all.
std::string ToSystemFilter(const std::string& filter);
