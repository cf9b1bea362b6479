#pragma once
// The process's umask for the length of a scope: a test shows that what is written is private under
// the most open umask there is.
#include <sys/stat.h>

namespace lumvard::test {

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask)
        : m_saved(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_saved); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_saved;
};

} // namespace lumvard::test
