// What the error box says about a page the player refuses for what decoding it would cost.
#include "tests/app/PlayerFixture.h"

#include <fstream>

#include "platform/core/Consts.h"
#include "platform/core/Format.h"
#include "support/JpegFixtures.h"

using namespace apptest;

TEST_F(PlayerTest, APageTooCostlyToDecodeSaysSoNamingTheFile) {
    using namespace jpegfixtures;
    struct Case {
        const char* what;
        Bytes bytes;
        std::string reason;
    };
    // Each page breaks one limit: 9000 x 9000 declares 81 million pixels for a 64 x 64 picture,
    // and 1001 scans is one above the 1000 named in the message.
    const Case cases[] = {
        {"more memory than a page may take", DeclaringSize(Flat(64, 64, Colour::Rgb, false), 9000, 9000),
         "Image too large to decode"},
        {"more scans than a page may have", WithScans(Flat(64, 64, Colour::Rgb, true), 1001),
         "Image has more than 1000 scans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces page 1 in the test's own copy of the data folder, before the player starts.
        std::ofstream(Data("HS001.JDT"), std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        // The backend outlives Stop(), so boxes from the earlier case are still counted; only the
        // growth matters.
        const std::size_t before = Boxes();
        Start();
        ToShowTop();
        Click(kBHSViewX, kBHSViewY);
        ASSERT_EQ(Boxes(), before + 1);
        EXPECT_EQ(LastBox(), platform::Format(platform::consts::SFReadErrorEx, Data("HS001.JDT").string().c_str(),
                                              c.reason.c_str()));
        Restore("HS001.JDT");
        Stop();
    }
}
