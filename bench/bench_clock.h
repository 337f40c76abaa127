#pragma once
// CPU time for the benchmarks: of the calling thread (the UI thread, where the tool's work runs)
// and of the whole process.

#include <ctime>

inline double ThreadCpuMs()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
#else
    return double(std::clock()) * 1e3 / CLOCKS_PER_SEC;
#endif
}

inline double ProcessCpuMs()
{
    return double(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}
