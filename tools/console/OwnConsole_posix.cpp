// Outside Windows a terminal stays open after the tool ends: nothing to explain or wait for.
#include "OwnConsole.h"

namespace toolconsole {

bool ExplainIfDoubleClicked(int, const Intro&) { return false; }

}  // namespace toolconsole
