// An engine failure as its clients report it: the engine's error stack copied right after the
// failed call, and the message made of it (the player's error box and tabledump say the same).
#pragma once

#include <string>
#include <vector>

#include <dbengine/dbengine.h>

namespace engineclient {

struct ErrorLine {
    dbe_status code = 0;
    std::string text;
    std::string context;
};

// Copies the calling thread's error stack; call it before the next engine call, which clears
// the stack. Empty when the engine left nothing.
std::vector<ErrorLine> TakeErrorStack(const dbe_api& api);

// The status a failure is reported under: the first entry's code, else the call's.
dbe_status FailureCode(dbe_status status, const std::vector<ErrorLine>& stack);

// The message's lines: the first entry's text ("BDE error $xxxx" when the engine gave none),
// then every further text and context line that has not appeared yet.
std::vector<std::string> MessageLines(dbe_status status, const std::vector<ErrorLine>& stack);

// MessageLines joined by CR LF, as a message box shows them.
std::string ErrorMessage(dbe_status status, const std::vector<ErrorLine>& stack);

// The message when the engine cannot be loaded or started.
std::string InitErrorMessage(dbe_status status);

std::string JoinLines(const std::vector<std::string>& lines, const char* separator);

}  // namespace engineclient
