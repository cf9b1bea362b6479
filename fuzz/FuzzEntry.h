#pragma once
// Each target's body is a named function. Built for libFuzzer (LUMVARD_LIBFUZZER), the file also
// defines the libFuzzer entry point calling it; the corpus replay links every body into one program
// and calls them by name, so CI checks the corpora with the normal compiler.
#include <cstddef>
#include <cstdint>

#ifdef LUMVARD_LIBFUZZER
#define LUMVARD_FUZZ_ENTRY(body)                                                                             \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {                                \
        return body(data, size);                                                                             \
    }
#else
#define LUMVARD_FUZZ_ENTRY(body)
#endif

namespace lumvard::fuzz {
// A broken invariant: abort, so that libFuzzer keeps the input and the replay fails.
[[noreturn]] void fail(const char *what);
} // namespace lumvard::fuzz
