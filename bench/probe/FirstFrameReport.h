#pragma once
// What the start-up benchmark reads from the programs it starts, printed on standard output
// when their first frame is out: "first-frame-ns N" (CLOCK_MONOTONIC), "first-frame-peak-kib
// N", the peak resident memory so far (VmHWM), and "first-frame-size W H", the window's client
// area in device pixels. The peak at the first frame, not at exit, is the start-up's: what a
// program loads once its first frame is out is not start-up.
#include <cstdio>
#include <cstring>
#include <ctime>

inline void ReportFirstFrame(int width, int height) {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    long peakKib = -1;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0) {
                std::sscanf(line + 6, "%ld", &peakKib);
                break;
            }
        std::fclose(status);
    }
    std::printf("first-frame-ns %lld\nfirst-frame-peak-kib %ld\nfirst-frame-size %d %d\n",
                static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec, peakKib, width, height);
    std::fflush(stdout);
}
