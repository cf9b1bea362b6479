/*
 * Reports a broken invariant on stderr, then aborts the process.
 */
#include "FuzzEntry.h"

#include <cstdio>
#include <cstdlib>

namespace lumvard::fuzz {
void fail(const char *what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
} // namespace lumvard::fuzz
