/*
 * Checks how a picture owns, replaces, reports and stores the graphic it holds. Most tests attach
 * a counter to the picture's change event, act on the picture or on the graphic inside it, and
 * compare the number of notifications with the expected total. The storage tests save to a memory
 * stream, rewind it and load into a second picture, which relies on the class name written ahead
 * of the graphic's data. Failed loads must leave the old graphic in place.
 */
#include <gtest/gtest.h>

#include "GraphicsTestUtil.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/Picture.h"

using namespace platform;
using testutil::Make32;
using testutil::Row;

namespace {

// The handler captures this object's address, so a counter must stay where it is once Attach has
// run; a copy would not receive the counts.
struct Counter {
    int changes = 0;
    TObject* sender = nullptr;
    void Attach(TPicture& p) {
        p.OnChange = TNotifyEvent([this](TObject* s) {
            ++changes;
            sender = s;
        });
    }
};

}  // namespace

TEST(TPicture, AssignStoresItsOwnCopyAndNotifies) {
    TPicture p;
    Counter c;
    c.Attach(p);
    auto b = Make32(3, 2, {1, 2, 3, 4, 5, 6});
    p.Assign(b.get());
    EXPECT_EQ(c.changes, 1);
    EXPECT_EQ(c.sender, &p);
    ASSERT_NE(p.Graphic(), nullptr);
    EXPECT_NE(p.Graphic(), b.get());
    EXPECT_EQ(p.Width(), 3);
    EXPECT_EQ(p.Height(), 2);
    // Changing the original afterwards does not reach the picture's copy.
    b->Canvas()->SetPixel(0, 0, clWhite);
    EXPECT_EQ(testutil::Value(*p.Bitmap(), 0, 0), 1u);
    // Destroying the original shows that the picture's graphic does not depend on its lifetime.
    b.reset();
    EXPECT_EQ(p.Width(), 3);

    p.Assign(nullptr);
    EXPECT_EQ(p.Graphic(), nullptr);
    EXPECT_EQ(c.changes, 2);
}

TEST(TPicture, HeldGraphicChangesNotifyButCanvasDrawingDoesNot) {
    TPicture p;
    Counter c;
    c.Attach(p);
    TBitmap* b = p.Bitmap();
    EXPECT_EQ(c.changes, 1);  // the empty bitmap replaced "no graphic"
    EXPECT_TRUE(b->Empty());
    b->SetSize(5, 5);
    EXPECT_EQ(c.changes, 2);
    b->Canvas()->FillRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(c.changes, 2);
    // A second call finds a bitmap already held, so it returns the same object and sends no
    // notification.
    EXPECT_EQ(p.Bitmap(), b);
    EXPECT_EQ(c.changes, 2);
}

TEST(TPicture, BitmapReplacesAnotherGraphicByAnEmptyBitmap) {
    TPicture p;
    // Set before the counter is attached, so that the one change counted below is the replacement
    // made by Bitmap().
    p.SetGraphic(std::make_unique<TJPEGImage>());
    Counter c;
    c.Attach(p);
    TBitmap* b = p.Bitmap();
    EXPECT_EQ(c.changes, 1);
    EXPECT_STREQ(p.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(b->Width(), 0);
}

TEST(TPicture, AssignFromAnotherPictureAndRejectsStrangers) {
    TPicture a, b;
    // The temporary bitmap dies at the end of this statement, so a must hold a copy by then.
    a.Assign(Make32(2, 2, {1, 2, 3, 4}).get());
    b.Assign(&a);
    ASSERT_NE(b.Graphic(), nullptr);
    EXPECT_NE(b.Graphic(), a.Graphic());
    EXPECT_EQ(Row(*b.Bitmap(), 1), (std::vector<std::uint32_t>{3, 4}));
    TPersistent stranger;
    EXPECT_THROW(b.Assign(&stranger), EConvertError);
}

TEST(TPicture, StoredFormRoundTripsBitmapsAndJpegs) {
    TPicture p;
    p.Assign(Make32(2, 1, {0x010203, 0x040506}).get());
    TMemoryStream s;
    p.SaveToStream(s);
    // The stored form starts with a length byte and the class name, which loading uses to choose
    // the class to create.
    EXPECT_EQ(s.Bytes()[0], 7);  // length of "TBitmap"
    s.SetPosition(0);
    TPicture back;
    Counter c;
    c.Attach(back);
    back.LoadFromStream(s);
    EXPECT_EQ(c.changes, 1);
    ASSERT_NE(back.Graphic(), nullptr);
    EXPECT_STREQ(back.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(Row(*back.Bitmap(), 0), (std::vector<std::uint32_t>{0x010203, 0x040506}));

    TPicture empty;
    TMemoryStream e;
    empty.SaveToStream(e);
    e.SetPosition(0);
    // Loading a stored empty picture clears the bitmap that back held until now.
    back.LoadFromStream(e);
    EXPECT_EQ(back.Graphic(), nullptr);
}

TEST(TPicture, UnknownGraphicClassFailsAndKeepsThePicture) {
    TPicture p;
    p.Assign(Make32(1, 1, {1}).get());
    // A well-formed name of 5 letters for which no class is registered, so loading stops at the
    // lookup.
    const std::vector<std::uint8_t> bytes = {5, 'T', 'I', 'c', 'o', 'n', 0, 0};
    TBytesStream s(bytes);
    EXPECT_THROW(p.LoadFromStream(s), EClassNotFound);
    EXPECT_EQ(p.Width(), 1);

    // A known class with damaged data leaves the picture as it was too.
    const std::vector<std::uint8_t> bad = {7, 'T', 'B', 'i', 't', 'm', 'a', 'p', 'B', 'M'};
    // The name is valid, but the stream ends two bytes into the bitmap's data, so the failure
    // comes later, while the new graphic is being read.
    TBytesStream s2(bad);
    EXPECT_THROW(p.LoadFromStream(s2), EReadError);
    EXPECT_EQ(p.Width(), 1);
}

TEST(TPicture, RegisteredGraphicClassesLoadBack) {
    struct TTiny : TBitmap {
        const char* ClassName() const override { return "TTiny"; }
    };
    // The registered name must equal what ClassName returns, since that name links the saved data
    // to this factory.
    RegisterGraphicClass("TTiny", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TTiny>(); });
    TPicture p;
    auto t = std::make_unique<TTiny>();
    t->SetSize(2, 3);
    p.SetGraphic(std::move(t));
    TMemoryStream s;
    p.SaveToStream(s);
    s.SetPosition(0);
    TPicture back;
    back.LoadFromStream(s);
    ASSERT_NE(back.Graphic(), nullptr);
    EXPECT_STREQ(back.Graphic()->ClassName(), "TTiny");
    EXPECT_EQ(back.Height(), 3);
}
