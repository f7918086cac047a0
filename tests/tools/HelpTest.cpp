/*
 * Runs the built orvantis-tool as a child process and checks the exit status and both output
 * streams for its help, its version and its usage errors. RunTool sends the streams to files in a
 * temporary folder, reads them back into a Result and removes the folder, so the tests compare
 * plain strings and a number. The expected texts are literal, so a change of wording in the tool's
 * main program has to be made here too.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shell splits args, so an empty string runs the tool with no argument. The status is -1 when
// the shell itself did not exit normally.
Result RunTool(const std::string& args) {
    const fs::path dir = fs::temp_directory_path() / ("orv-tool-help-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string cmd = std::string(ORV_RUN_DIR) + "/orvantis-tool " + args + " >" + (dir / "out").string() +
                            " 2>" + (dir / "err").string();
    const int raw = std::system(cmd.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(dir / "out");
    r.err = Slurp(dir / "err");
    fs::remove_all(dir);
    return r;
}

}  // namespace

TEST(OrvantisTool, HelpGivesEachCommandALineOnWhatItIsFor) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const Result r = RunTool(flag);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("usage: orvantis-tool COMMAND [ARGS]\n", 0), 0u) << r.out;
        for (const char* command :
             {"gif-info", "gif-frame", "gif-still", "gif-compose", "gif-view", "ini-read", "image-compress",
              "image-decompress", "layout-dump", "layout-embed", "title-check"}) {
            // "  <usage>\n      <what it is for>\n"
            const std::size_t at = r.out.find(std::string("\n  ") + command);
            ASSERT_NE(at, std::string::npos) << command;
            // at is the newline before the usage line, so searching from at + 1 finds the newline
            // that ends it.
            const std::size_t next = r.out.find('\n', at + 1);
            ASSERT_NE(next, std::string::npos);
            EXPECT_EQ(r.out.compare(next, 7, "\n      "), 0) << command;
            // The distance includes the newline and the six-space indent, so more than 20 means a
            // summary of at least 14 characters.
            EXPECT_GT(r.out.find('\n', next + 1) - next, 20u) << command << ": a real explanation";
        }
    }
}

TEST(OrvantisTool, NoOrAnUnknownCommandIsAUsageError) {
    const Result none = RunTool("");
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err.rfind("usage: orvantis-tool COMMAND [ARGS]\n", 0), 0u);
    const Result unknown = RunTool("frobnicate");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "orvantis-tool: unknown command \"frobnicate\" (see orvantis-tool --help)\n");
}

TEST(OrvantisTool, VersionIsTheProgramsVersion) {
    const Result r = RunTool("--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "orvantis-tool " ORV_VERSION "\n");
}
