// Native output is UTF-8.
#include "TextOut.h"

namespace tabledump {

unsigned OutputCodePage(std::FILE*) { return kUtf8; }

}  // namespace tabledump
