/*
 * Serves reads from bytes in memory, and holds a per-thread name-form flag that each NameForm
 * saves and its destructor restores.
 */
#include "File.h"

#include <cstring>

namespace dbe {

long long MemoryFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
    // Past the end the subtraction below would wrap, so this returns first.
    if (offset >= m_bytes.size()) return 0;
    size_t n = static_cast<size_t>(m_bytes.size() - offset);
    if (n > count) n = count;
    std::memcpy(buffer, m_bytes.data() + offset, n);
    return static_cast<long long>(n);
}

namespace {
thread_local bool t_utf8Names = false;
}  // namespace

NameForm::NameForm(bool utf8) : m_outer(t_utf8Names) { t_utf8Names = utf8; }
NameForm::~NameForm() { t_utf8Names = m_outer; }
bool NameForm::Utf8() { return t_utf8Names; }

}  // namespace dbe
