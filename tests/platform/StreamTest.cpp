// Reading a title file whole: the size cap holds at its exact byte, and a failed read is an error,
// never a file cut short.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Stream.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(ReadWholeFile, AFileOfExactlyTheCapIsReadAndOneByteMoreIsRefused) {
    const fs::path name = fs::temp_directory_path() / ("orv-cap-" + std::to_string(::getpid()) + ".GDT");
    std::ofstream(name, std::ios::binary) << "GIF89a";
    for (const std::uintmax_t size : {std::uintmax_t{kMaxFileBytes}, std::uintmax_t{kMaxFileBytes} + 1}) {
        SCOPED_TRACE(size);
        fs::resize_file(name, size);  // sparse: nothing written
        if (size <= kMaxFileBytes) {
            EXPECT_EQ(ReadWholeFile(name.string()).size(), size);
            EXPECT_NO_THROW(CheckPresentFileReadable(name.string()));
            continue;
        }
        const std::string refused = Format(consts::SFReadErrorEx, name.c_str(), consts::SFileTooLarge);
        for (const bool read : {true, false}) {
            try {
                read ? void(ReadWholeFile(name.string())) : CheckPresentFileReadable(name.string());
                ADD_FAILURE() << (read ? "read" : "passed the check");
            } catch (const EReadError& e) {
                EXPECT_EQ(e.Message(), refused);
            }
        }
    }
    // The same rule at a cap of the caller's.
    fs::resize_file(name, 100);
    EXPECT_EQ(ReadWholeFile(name.string(), 100).size(), 100u);
    EXPECT_THROW(ReadWholeFile(name.string(), 99), EReadError);
    fs::remove(name);
}

TEST(ReadWholeFile, AReadThatFailsIsAnErrorNamingTheFile) {
    // A regular file the system refuses to read: reading at offset 0 of a process's memory is
    // an input/output error.
    const std::string name = "/proc/self/mem";
    if (!fs::is_regular_file(name)) GTEST_SKIP() << name << " is not there to read";
    TMemoryStream stream;
    try {
        stream.LoadFromFile(name);
        ADD_FAILURE() << "read " << stream.Size() << " bytes";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), Format(consts::SFReadErrorEx, name.c_str(), std::strerror(EIO)));
    }
}

TEST(FileExists, OnlyWhatALoadCanReadAsAFileCounts) {
    const fs::path dir = fs::temp_directory_path() / ("orv-exists-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file") << "GIF89a";
    fs::create_symlink(dir / "file", dir / "link");
    fs::create_symlink(dir / "gone", dir / "dangling");
    fs::create_symlink(dir / "folder", dir / "folderLink");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0) << std::strerror(errno);
    struct Case {
        const char* name;
        bool want;
    };
    // A FIFO is something to load (and be refused by the read), not a missing file.
    const Case cases[] = {{"file", true},      {"link", true},    {"fifo", true},       {"missing", false},
                          {"dangling", false}, {"folder", false}, {"folderLink", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists((dir / c.name).string()), c.want);
    }
    fs::remove_all(dir);
}
