// Every kind of title file (screen picture, page, INI, click sound) with something at its name
// that is no readable file: the player gives the message or the silence a file that cannot be
// read gets, never waits or runs out of memory, and goes on.
#include "tests/app/PlayerFixture.h"

#include <optional>

#include "support/OddFiles.h"

using namespace apptest;

namespace {

struct Odd {
    std::optional<oddfiles::Kind> kind;  // none: an empty file
    const char* what;
};

std::vector<Odd> Odds() {
    std::vector<Odd> odds = {{std::nullopt, "an empty file"}};
    for (const oddfiles::Odd& o : oddfiles::kAll) odds.push_back({o.kind, o.what});
    return odds;
}

class OddTitleFilesTest : public PlayerTest {
protected:
    // Puts the odd thing at path for one scope; the title's own file comes back afterwards.
    class Put {
    public:
        Put(const Odd& odd, fs::path path, fs::path original) : path_(std::move(path)), original_(std::move(original)) {
            if (odd.kind) {
                scoped_ = std::make_unique<oddfiles::Scoped>(*odd.kind, path_);
            } else {
                fs::remove(path_);
                std::ofstream(path_, std::ios::binary).flush();
            }
        }
        ~Put() {
            scoped_.reset();
            fs::remove_all(path_);
            fs::copy_file(original_, path_);
        }
        bool Blocked() const { return scoped_ && scoped_->Blocked(); }

    private:
        fs::path path_, original_;
        std::unique_ptr<oddfiles::Scoped> scoped_;
    };

    // A click that does not wait for the click sound, which may be silent here.
    void PlainClick(int x, int y) {
        W().Press(x, y);
        W().Release(x, y);
    }
};

}  // namespace

TEST_F(OddTitleFilesTest, AScreenPictureGivesTheBoxNamingItUnlessItIsMerelyNoGif) {
    for (const Odd& odd : Odds()) {
        SCOPED_TRACE(odd.what);
        const Put put(odd, Data("Shell01.GDT"), kRun / "Data" / "Shell01.GDT");
        Start();
        const std::size_t boxes = Boxes();
        PlainClick(300, 200);
        EXPECT_FALSE(put.Blocked()) << "waited on the FIFO";
        if (odd.kind) {
            ASSERT_EQ(Boxes(), boxes + 1);
            EXPECT_NE(LastBox().find(Data("Shell01.GDT").string()), std::string::npos) << LastBox();
        } else {
            EXPECT_EQ(Boxes(), boxes) << "an empty file is no GIF: no message";
        }
        EXPECT_FALSE(F().POpen->Visible());
        EXPECT_FALSE(F().POpen->Busy());
        // The player goes on into the show (an empty GIF leaves the line-up screen 0 x 0).
        if (odd.kind) {
            PlainClick(kLineUpX, kLineUpY);
            EXPECT_FALSE(F().PLineUp->Visible());
        }
        Stop();
    }
}

TEST_F(OddTitleFilesTest, APageGivesTheBoxNamingItAndTheShowStaysWhereItWas) {
    for (const Odd& odd : Odds()) {
        SCOPED_TRACE(odd.what);
        const std::size_t before = Boxes();
        Start();
        ToShowTop();
        PlainClick(kBHSViewX, kBHSViewY);  // page 1
        const Put put(odd, Data("HS002.JDT"), kRun / "Data" / "HS002.JDT");
        PlainClick(kPageX, kPageY);
        EXPECT_FALSE(put.Blocked()) << "waited on the FIFO";
        ASSERT_EQ(Boxes(), before + 1);
        EXPECT_NE(LastBox().find(Data("HS002.JDT").string()), std::string::npos) << LastBox();
        EXPECT_EQ(F().PageNo, 1);
        EXPECT_TRUE(F().HSView->Visible());
        EXPECT_FALSE(F().HSView->Busy());
        // The player goes on: back to the top picture and into the pages again.
        PlainClick(kBBackX, kBBackY);
        EXPECT_EQ(F().PageNo, 0);
        PlainClick(kBHSViewX, kBHSViewY);
        EXPECT_EQ(F().PageNo, 1);
        EXPECT_EQ(Boxes(), before + 1);
        Stop();
    }
}

TEST_F(OddTitleFilesTest, AnIniFileGivesTheDefaultPageCountSilently) {
    WriteIni("[VimoShow]\r\nMaxPage=2\r\n");
    fs::copy_file(dir_ / "Orvantis.ini", dir_ / "Orvantis.ini.good");
    for (const Odd& odd : Odds()) {
        SCOPED_TRACE(odd.what);
        const Put put(odd, dir_ / "Orvantis.ini", dir_ / "Orvantis.ini.good");
        Start();
        ToShowTop();
        PlainClick(kBHSViewX, kBHSViewY);
        EXPECT_FALSE(put.Blocked()) << "waited on the FIFO";
        EXPECT_EQ(Boxes(), 0u);
        EXPECT_EQ(F().PageNo, 1);
        EXPECT_EQ(F().PageCount, 0);
        Stop();
    }
}

TEST_F(OddTitleFilesTest, AClickSoundGivesSilence) {
    for (const Odd& odd : Odds()) {
        SCOPED_TRACE(odd.what);
        const Put put(odd, dir_ / "System" / "CLICKWAV.DAT", kRun / "System" / "CLICKWAV.DAT");
        Start();
        EXPECT_FALSE(put.Blocked()) << "waited on the FIFO";
        EXPECT_EQ(F().MP->Mode(), platform::mpNotReady) << "no sound is open";
        PlainClick(300, 200);
        EXPECT_EQ(F().MP->Mode(), platform::mpNotReady);
        EXPECT_EQ(Boxes(), 0u);
        PlainClick(kLineUpX, kLineUpY);
        EXPECT_FALSE(F().PLineUp->Visible());
        Stop();
    }
}
