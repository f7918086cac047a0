// orvantis-tool gif-compose writes the composed screen after the load and after each step,
// and fails with one line for a file it cannot step through.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GifFixtures.h"
#include "platform/graphics/Bitmap.h"

using namespace giftest;
using content::Disposal;

namespace {

// Rows are read top to bottom and joined by '|', with no separator before the first or after the
// last, so a bitmap one row high gives plain letters such as "RKG".
std::string Letters(platform::TBitmap& b) {
    std::string s;
    for (int y = 0; y < b.Height(); ++y) {
        if (y) s += '|';
        for (int x = 0; x < b.Width(); ++x) s += Letter(b.Canvas()->Pixel(x, y));
    }
    return s;
}

TEST(GifComposeTool, WritesEveryStepsScreenAndMask) {
    const std::filesystem::path tool = std::filesystem::path(ORV_RUN_DIR) / "orvantis-tool";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "orvantis-tool is not built";
    // The process id keeps test processes that run at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orv-gif-compose-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Frame 1 covers x = 1 and 2, turning R.G into RBB. Its disposal takes the blues away again,
    // so frame 2's single W lands on R.G and gives W.G.
    const auto bytes =
        Encode(3, 1,
               {Frame(0, 0, 3, 1, "R.G", true), Frame(1, 0, 2, 1, "BB", false, Disposal::RestorePrevious),
                Frame(0, 0, 1, 1, "W", true, Disposal::RestoreBackground)});
    {
        // The inner scope closes the stream, so the whole file is on disk before the tool opens
        // it.
        std::ofstream f(dir / "in.gif", std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // "out" is a file name prefix, not a directory, and 4 counts the steps after the load.
    const std::string command =
        tool.string() + " gif-compose " + (dir / "in.gif").string() + " 4 " + (dir / "out").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Buffer letters, mask letters (W = transparent) per step.
    const char* want[][2] = {{"RKG", "KWK"}, {"RBB", "KKK"}, {"WKG", "KWK"}, {"RKG", "KWK"}, {"RBB", "KKK"}};
    // Step 0 is the screen after the load, so 4 steps give five screens. Three frames wrap round:
    // steps 3 and 4 show frames 0 and 1 again.
    for (int step = 0; step <= 4; ++step) {
        SCOPED_TRACE(step);
        char name[32];
        std::snprintf(name, sizeof name, "out-%03d", step);
        platform::TBitmap buffer, mask;
        buffer.LoadFromFile((dir / (std::string(name) + ".bmp")).string());
        mask.LoadFromFile((dir / (std::string(name) + "-mask.bmp")).string());
        // A transparent pixel reads K here, the same as a black one; only the mask below tells
        // them apart.
        EXPECT_EQ(Letters(buffer), want[step][0]);
        EXPECT_EQ(Letters(mask), want[step][1]);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out-005.bmp"));
    std::filesystem::remove_all(dir);
}

// A GIF that loads without an image has no frame to step through: like a file that does not
// load, one line on standard error, status 1 and no screen written.
TEST(GifComposeTool, APictureWithoutAnImageFailsLikeOneThatDoesNotLoad) {
    const std::filesystem::path tool = std::filesystem::path(ORV_RUN_DIR) / "orvantis-tool";
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "orvantis-tool is not built";
    // Both tests can run in one process with the same id, so the directory name differs from the
    // other test's.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("orv-gif-compose-none-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        // Header, a 3 x 1 screen without colour table, trailer.
        {"no image", {'G', 'I', 'F', '8', '9', 'a', 3, 0, 1, 0, 0, 0, 0, 0x3B}, "holds no image"},
        {"not a GIF", {'B', 'M', 0, 0}, "does not load (LastError 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream f(dir / "in.gif", std::ios::binary);
            f.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        const std::string command = tool.string() + " gif-compose " + (dir / "in.gif").string() + " 2 " +
                                    (dir / "out").string() + " 2>" + (dir / "err.txt").string();
        // std::system returns a wait status, not the exit code, hence the macros below.
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream err(dir / "err.txt");
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // Exactly one newline means one finished line, with no second message after it.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
        // Number 000 would be the first screen written.
        EXPECT_FALSE(std::filesystem::exists(dir / "out-000.bmp"));
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
