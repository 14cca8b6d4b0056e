#pragma once

#include "lsan_suppressions.h"

#include <cstdlib>

// A broken property stops the run at once, so libFuzzer keeps the input that caused it.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Each target sets its sanitizers up itself, so "./fuzz_x corpus/" behaves as the script's run
// does; options in the environment still come on top.
#ifndef SONDRY_FUZZ_ASAN_OPTIONS
#define SONDRY_FUZZ_ASAN_OPTIONS "detect_leaks=1"
#endif
#ifndef SONDRY_FUZZ_MORE_SUPPRESSIONS
#define SONDRY_FUZZ_MORE_SUPPRESSIONS ""
#endif

extern "C" __attribute__((used)) const char *__asan_default_options()
{
    return SONDRY_FUZZ_ASAN_OPTIONS;
}

extern "C" __attribute__((used)) const char *__lsan_default_suppressions()
{
    return SONDRY_LSAN_SUPPRESSIONS "\n" SONDRY_FUZZ_MORE_SUPPRESSIONS;
}

extern "C" __attribute__((used)) const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
