// Native output is UTF-8.
#include "TextOut.h"

namespace tabledump {

const char kTextEol[] = "\n";

unsigned OutputCodePage(std::FILE*) { return kUtf8; }

}  // namespace tabledump
