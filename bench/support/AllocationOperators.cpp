// The counting operators new and delete of the one program all the benchmarks make in the
// sanitizer test build (bench/CMakeLists.txt): defined here once for all its files.
#undef QM_BENCH_SHARED_OPERATORS
#include "bench/AllocationCount.h"
