#pragma once

#include <cstdlib>

// A broken property stops the run at once, so libFuzzer keeps the input that caused it.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}
