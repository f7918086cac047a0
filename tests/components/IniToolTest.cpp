/*
 * Runs the built orvantis-tool program through a shell and checks its ini-read command by standard
 * output and exit status. The test writes a small ini file and calls the tool with good and bad
 * arguments; it is skipped where the tool has not been built.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string out;
};

// The status stays -1 if the shell cannot be started or does not exit normally, which no real exit
// code can equal. Arguments go to the shell unquoted, so a space in a path would split it.
Result RunTool(const std::string& args) {
    const std::string cmd = std::string(ORV_RUN_DIR) + "/orvantis-tool " + args + " 2>/dev/null";
    Result r{-1, {}};
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace

TEST(IniReadCommand, PrintsTheIntegerAndRejectsBadUsage) {
    if (!fs::exists(std::string(ORV_RUN_DIR) + "/orvantis-tool")) GTEST_SKIP() << "tool not built";
    const fs::path file = fs::temp_directory_path() / ("orv-ini-tool-" + std::to_string(::getpid()) + ".ini");
    std::ofstream(file) << "[VimoShow]\nMaxPage=0x1F\nBad=12abc\n";
    EXPECT_EQ(RunTool(file.string() + " VimoShow MaxPage 0").status, 2) << "the command name is missing";
    // Section and key are in another case than in the file, so this also covers case-blind lookup.
    const Result ok = RunTool("ini-read " + file.string() + " vimoshow maxpage 0");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "31\n");
    EXPECT_EQ(RunTool("ini-read " + file.string() + " VimoShow Bad -5").out, "-5\n");
    EXPECT_EQ(RunTool("ini-read /nonexistent/x.ini VimoShow MaxPage 7").out, "7\n");
    EXPECT_EQ(RunTool("ini-read " + file.string() + " VimoShow MaxPage").status, 2);
    EXPECT_EQ(RunTool("ini-read " + file.string() + " VimoShow MaxPage zero").status, 2);
    fs::remove(file);
}
