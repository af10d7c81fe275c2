/*
 * Reports a broken contract on standard error, then aborts the run.
 */
#include "tests/fuzz/contract.h"

#include <cstdio>
#include <cstdlib>

void Require(bool holds, const char* contract) {
    if (holds) return;
    std::fprintf(stderr, "contract broken: %s\n", contract);
    std::abort();
}
