// The user's settings files: where they live, reading them back whatever lies at the name, and
// replacing them so that a crash in the middle loses nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/services/ConfigFile.h"
#include "support/ScopedEnv.h"

using namespace platform;
using namespace std::string_literals;
using EnvVar = testenv::ScopedEnv;
namespace fs = std::filesystem;

namespace {

// Reads through a plain stream rather than through ConfigFile, so a check on the bytes does not
// rest on the code under test. A file that cannot be opened gives the same empty string as an
// empty file.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A config home of its own under the temp folder, for each test.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep runs at the same time apart. The folder is
        // cleared first because a run that died may have left one behind under a reused id.
        home_ = fs::temp_directory_path() / ("orv-config-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(home_);
        fs::create_directories(home_);
        // Only home_ exists at this point. The "config" folder in it is left unmade, so the first
        // Write of a test has to make two levels.
        xdg_.emplace("XDG_CONFIG_HOME", (home_ / "config").string());
    }
    void TearDown() override {
        // The override ends before its folder goes, so the variable does not outlive the place it
        // names.
        xdg_.reset();
        fs::remove_all(home_);
    }
    fs::path Dir() const { return home_ / "config" / "orvantis"; }
    // What lies in the config folder besides the file itself.
    std::vector<std::string> Others(const std::string& name) const {
        // The iterator throws when the folder is missing, so call this only after a write or the
        // test itself has made it.
        std::vector<std::string> others;
        for (const auto& e : fs::directory_iterator(Dir()))
            if (e.path().filename() != name) others.push_back(e.path().filename().string());
        return others;
    }

    fs::path home_;
    // Optional because the override needs home_, which is known only in SetUp, and must end in
    // TearDown, before the members are destroyed.
    std::optional<EnvVar> xdg_;
};

}  // namespace

TEST(UserConfigDir, FollowsXdgConfigHomeThenHome) {
    struct Case {
        // nullopt stands for a variable that is not set at all.
        std::optional<std::string> xdg, home;
        const char* want;
    };
    // "/cfg" and "/cfg/" both give "/cfg/orvantis/": a closing slash is not doubled, and the
    // result ends in one. A relative "cfg" is passed over for HOME plus ".config"; when HOME is
    // relative too, no folder is left to name.
    const Case cases[] = {
        {"/cfg", "/home/u", "/cfg/orvantis/"},
        {"/cfg/", "/home/u", "/cfg/orvantis/"},
        {std::nullopt, "/home/u", "/home/u/.config/orvantis/"},
        {"", "/home/u/", "/home/u/.config/orvantis/"},
        // Relative paths are not used, as the base directory rules say.
        {"cfg", "/home/u", "/home/u/.config/orvantis/"},
        {"cfg", "home", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg ? *c.xdg : "(unset)") + ", " + (c.home ? *c.home : "(unset)"));
        // Both overrides live for one pass of the loop, so no row sees the values of the row
        // before.
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg), home("HOME", c.home);
        EXPECT_EQ(UserConfigDir(), c.want);
    }
}

TEST_F(ConfigFileTest, WriteMakesThePrivateFolderAndReadGivesTheBytesBack) {
    const ConfigFile file("player.conf");
    EXPECT_EQ(file.Path(), (Dir() / "player.conf").string());
    // Each capture must be closed by GetCapturedStderr, which also hands back the text.
    testing::internal::CaptureStderr();
    EXPECT_EQ(file.Read(), std::nullopt) << "a first run has no file";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "and that is no fault";

    // The s suffix keeps the full length of the literal. Taken as a plain C string the bytes would
    // end at the NUL, and the test would miss a reader or writer that stops there.
    const std::string bytes = "scale=2\n\0binary\xff"s;
    ASSERT_TRUE(file.Write(bytes));
    EXPECT_EQ(fs::status(Dir()).permissions(), fs::perms::owner_all);
    EXPECT_EQ(file.Read(), bytes);
    // Eight bytes replace sixteen, so a writer that overwrote in place without cutting the file
    // would leave a tail for the next Read to show.
    ASSERT_TRUE(file.Write("scale=3\n"));
    EXPECT_EQ(file.Read(), "scale=3\n");
    EXPECT_EQ(Others("player.conf"), std::vector<std::string>{}) << "no temporary file is left";
    struct stat st {};
    ASSERT_EQ(::stat(file.Path().c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(ConfigFileTest, WhatCannotBeReadGivesNothingAndOneLine) {
    const ConfigFile file("player.conf");
    const std::string path = file.Path();
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing and get the path as their
        // argument.
        void (*make)(const std::string& path);
        // The text expected right after the quoted path; the row that expects silence leaves it
        // empty.
        const char* says;
    };
    // Opening a FIFO for reading normally blocks until a writer comes, so a reader that did so
    // would hang this test instead of failing it. The last row writes 101 bytes against the cap of
    // 100 passed to Read.
    const Case cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, "is a folder"},
        {"a FIFO, which is not waited on", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
         "is not a regular file"},
        {"a dangling link", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }, ""},
        {"one byte over the cap", [](const std::string& p) { std::ofstream(p) << std::string(101, 'x'); },
         "is larger than 100 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew in each pass, since the pass before removed it with whatever lay at the path.
        fs::create_directories(Dir());
        c.make(path);
        testing::internal::CaptureStderr();
        EXPECT_EQ(file.Read(100), std::nullopt);
        const std::string err = testing::internal::GetCapturedStderr();
        if (*c.says) {
            EXPECT_NE(err.find("settings file \"" + path + "\": " + c.says), std::string::npos) << err;
            // Counting line breaks catches a second message, which the search above would let
            // through.
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        } else {
            EXPECT_EQ(err, "") << "a link to nothing is a missing file";
        }
        fs::remove_all(Dir());
    }
    // The cap itself is allowed.
    fs::create_directories(Dir());
    // The temporary stream closes at the end of the statement, so all 100 bytes are in the file
    // before Read opens it.
    std::ofstream(path) << std::string(100, 'x');
    EXPECT_EQ(file.Read(100), std::string(100, 'x'));
}

// The writer is killed by the file size limit half way through its bytes (a real crash, at a
// point the test chooses), or, with that signal ignored, its write fails: either way the file
// keeps what it had.
TEST_F(ConfigFileTest, ACrashOrFailureMidWriteLeavesTheOldFileWhole) {
    const ConfigFile file("player.conf");
    ASSERT_TRUE(file.Write("scale=2\n"));
    struct Case {
        const char* what;
        bool ignoreSignal;
    };
    for (const Case c : {Case{"killed", false}, Case{"write refused", true}}) {
        SCOPED_TRACE(c.what);
        // The limit and the signal setting are made in a child, because they would otherwise hold
        // for the rest of the test program.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, c.ignoreSignal ? SIG_IGN : SIG_DFL);
            // The child writes 64 KiB, so it meets the limit after 4096 of 65536 bytes. The kernel
            // then sends SIGXFSZ, which kills by default; when it is ignored, the write call fails
            // instead.
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool written = file.Write(std::string(64 << 10, 'y'));
            ::_exit(written ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Exit code 3 can only come from a Write that returned false, which tells a reported
        // failure from a success (0) or a death by signal.
        if (c.ignoreSignal) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3) << "the write reports its failure";
            EXPECT_EQ(Others("player.conf"), std::vector<std::string>{}) << "and cleans up after itself";
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
            const std::vector<std::string> left = Others("player.conf");
            ASSERT_EQ(left.size(), 1u) << "the crash left its new file";
            // rfind from position 0 can match only at the start, so this is a test for the prefix;
            // what follows it is left open.
            EXPECT_EQ(left[0].rfind(".player.conf.new-", 0), 0u) << left[0];
            EXPECT_EQ(fs::file_size(Dir() / left[0]), 4096u) << "cut short at the limit";
            // The next pass expects nothing beside the settings file, so the leftover of the
            // killed child has to go.
            fs::remove(Dir() / left[0]);
        }
        EXPECT_EQ(Slurp(file.Path()), "scale=2\n");
    }
    EXPECT_TRUE(file.Write("scale=4\n")) << "a later write goes through";
    EXPECT_EQ(file.Read(), "scale=4\n");
}

TEST_F(ConfigFileTest, AFolderThatCannotBeMadeIsOneLineAndNoWrite) {
    fs::create_directories(home_ / "config");
    // A regular file takes the folder's name, so making the folder must fail. Its content is
    // compared below to show that Write did not replace it.
    std::ofstream(Dir()) << "a file where the folder goes";
    const ConfigFile file("player.conf");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Write("scale=2\n"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not saved: cannot make the folder"), std::string::npos) << err;
    EXPECT_EQ(Slurp(Dir()), "a file where the folder goes");

    // With neither variable set there is no folder at all. One capture spans both calls, so the
    // message is looked for anywhere in it.
    EnvVar xdg("XDG_CONFIG_HOME", std::nullopt), home("HOME", std::nullopt);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Write("scale=2\n"));
    EXPECT_EQ(file.Read(), std::nullopt);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not saved"), std::string::npos);
}

TEST(KeyValues, ReadsLinesAndSkipsWhatMakesNoSense) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<const char*, const char*>> want;  // key, value (nullptr: absent)
        int badLine;
    };
    const Case cases[] = {
        {"plain", "scale=2\nfill=true\n", {{"scale", "2"}, {"fill", "true"}}, 0},
        {"CR LF, spaces, comments, blank lines, no final break",
         "# window\r\n\r\n  scale = 3 \r\nfill=\r\n\tfullscreen=false",
         {{"scale", "3"}, {"fill", ""}, {"fullscreen", "false"}},
         0},
        {"the later of two wins", "scale=2\nscale=5\n", {{"scale", "5"}}, 0},
        {"a value may hold '=' and spaces", "title=a = b c\n", {{"title", "a = b c"}}, 0},
        {"no '=', a bad key, a NUL: left out, the rest kept",
         "scale=2\njunk\nsca le=3\n=4\nfill=t\0x\nfullscreen=true\n"s,
         {{"scale", "2"}, {"fill", nullptr}, {"fullscreen", "true"}},
         2},
        {"binary garbage", "\x89PNG\r\n\x1a\n\0\0\0"s, {{"scale", nullptr}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const KeyValues kv = KeyValues::Parse(c.text);
        for (const auto& [key, value] : c.want) {
            SCOPED_TRACE(key);
            // An absent key and a key with nothing after its '=' are different answers. The branch
            // is also needed because a string cannot be built from nullptr.
            if (value)
                EXPECT_EQ(kv.Get(key), std::optional<std::string>(value));
            else
                EXPECT_EQ(kv.Get(key), std::nullopt);
        }
        EXPECT_EQ(kv.FirstBadLine(), c.badLine);
    }
}

TEST(KeyValues, FormatReadsBackAsWritten) {
    KeyValues kv;
    kv.Set("scale", "2");
    kv.Set("fullscreen", "false");
    kv.Set("scale", "3");
    kv.Set("title", "two\nlines");
    kv.Set("padded", " \t\rvalue\0 "s);
    // The second Set of "scale" changes the value but keeps its first place. A line break inside a
    // value comes out as a space, since it would otherwise start a new line on reading, and
    // blanks, control characters and the NUL around "value" are gone.
    EXPECT_EQ(kv.Format(), "scale=3\nfullscreen=false\ntitle=two lines\npadded=value\n");
    const KeyValues back = KeyValues::Parse(kv.Format());
    // What Format writes is stable: parsing it and formatting again changes nothing, order
    // included.
    EXPECT_EQ(back.Format(), kv.Format());
    EXPECT_EQ(back.FirstBadLine(), 0);
}
