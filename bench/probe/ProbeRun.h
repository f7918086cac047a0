#pragma once
// Starts a program that reports its first frame (FirstFrameReport.h) and reads the report: the
// start-up benchmarks' measuring run.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace probe {

inline std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// What a report says; ok when it was whole and the program ended with 0.
struct Report {
    std::int64_t firstFrameNs = 0;  // CLOCK_MONOTONIC
    long firstFramePeakKb = 0;
    int width = 0, height = 0;  // the window's client area, device pixels
    bool ok = false;
};

inline Report ParseReport(const std::string& out) {
    Report r;
    const std::size_t at = out.find("first-frame-ns "), peakAt = out.find("first-frame-peak-kib "),
                      sizeAt = out.find("first-frame-size ");
    if (at == std::string::npos || peakAt == std::string::npos || sizeAt == std::string::npos) return r;
    if (std::sscanf(out.c_str() + sizeAt + 17, "%d %d", &r.width, &r.height) != 2) return r;
    r.firstFrameNs = std::atoll(out.c_str() + at + 15);
    r.firstFramePeakKb = std::atol(out.c_str() + peakAt + 21);
    r.ok = r.firstFramePeakKb > 0;
    return r;
}

struct Sample {
    double seconds = 0;  // from the start of the process to its first frame
    long firstFramePeakKb = 0;
    long exitPeakKb = 0;
    int width = 0, height = 0;
    bool ok = false;
};

// Starts program (with args, and env entries NAME=value added), waits for its first-frame
// report and its exit.
inline Sample RunOnce(const std::string& program, const std::vector<std::string>& args = {},
                      const std::vector<std::string>& env = {}) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    const std::int64_t start = NowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        // The programs' own diagnostics are not the benchmark's output.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        close(fds[0]);
        close(fds[1]);
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const Report report = ParseReport(out);
    Sample s;
    if (!report.ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return s;
    s.seconds = static_cast<double>(report.firstFrameNs - start) / 1e9;
    s.firstFramePeakKb = report.firstFramePeakKb;
    s.exitPeakKb = usage.ru_maxrss;
    s.width = report.width;
    s.height = report.height;
    s.ok = true;
    return s;
}

}  // namespace probe
