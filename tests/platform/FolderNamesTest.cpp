// Names matched ignoring case must match whole: a name on the disc that only begins the name
// asked for is another file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/services/Folders.h"

using namespace platform;
namespace fs = std::filesystem;

TEST(ResolveCaseInsensitive, ANameThatOnlyBeginsTheOneAskedForIsNoMatch) {
    const fs::path root = fs::temp_directory_path() / ("orv-names-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "DAT");
    fs::create_directories(root / "Data");
    std::ofstream(root / "DAT" / "HS001") << "x";
    std::ofstream(root / "Data" / "SHELL0") << "x";
    struct Case {
        const char* asked;
        const char* found;  // relative to the root
    };
    const Case cases[] = {
        {"DATA/SHELL00.GDT", "Data/SHELL00.GDT"},  // the folder matches, the file is missing
        {"dat/HS001.JDT", "DAT/HS001.JDT"},
        {"dat/hs001", "DAT/HS001"},
        {"DA/HS001", "DA/HS001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(ResolveCaseInsensitive((root / c.asked).string()), (root / c.found).string());
    }
    fs::remove_all(root);
}
