// libFuzzer target: platform::ReadComponentRes on arbitrary text, into a small root whose
// components carry every kind of property, a binary property and a picture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/PixelCap.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Stream.h"
#include "platform/core/Streaming.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Picture.h"

using namespace platform;

namespace {

// The component that the text is read into. Plain values arrive through ReadProperty and land in
// fields, while the picture arrives as a binary property through DefineProperties, so one item
// takes both ways into a component.
class TFuzzItem : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TFuzzItem"; }

    // Each branch takes the value with the reader call for its own type. A name not listed here
    // goes to the base class, and its answer is passed on.
    bool ReadProperty(std::string_view name, TReader& r) override {
        if (name == "Count")
            count_ = r.ReadInt32();
        else if (name == "Big")
            big_ = r.ReadInteger();
        else if (name == "Flag")
            flag_ = r.ReadBoolean();
        else if (name == "Text")
            text_ = r.ReadString();
        else if (name == "Kind")
            kind_ = r.ReadEnum({{0, "fkOne"}, {1, "fkTwo"}});
        else if (name == "Tags")
            tags_ = r.ReadSet();
        else if (name == "OnPoke")
            r.ReadEvent(onPoke_);
        else if (name == "Buddy")
            r.ReadReference([this](TComponent* c) { buddy_ = c; });
        else
            return TComponent::ReadProperty(name, r);
        return true;
    }
    // The last argument tells the writer whether there is data: it is false while picture_ holds
    // no graphic.
    void DefineProperties(TFiler& f) override {
        f.DefineBinaryProperty(
            "Picture", [this](TStream& s) { LoadPicture(s); }, [this](TStream& s) { picture_.SaveToStream(s); },
            picture_.Graphic() != nullptr);
    }

private:
    // The BMP target's pixel cap: a bitmap declaring millions of pixels is valid and would only
    // slow the search down, the more so as the writer then spells each byte out in hex.
    void LoadPicture(TStream& s) {
        // Takes what is left from the current position, so the size check and the load below see
        // the same bytes.
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(s.Size() - s.Position()));
        s.ReadBuffer(bytes.data(), bytes.size());
        // A length byte of 7 and the seven letters: 8 bytes, after which the BMP data starts.
        const std::string_view kBitmap = "\x07TBitmap";
        if (bytes.size() > kBitmap.size() && std::equal(kBitmap.begin(), kBitmap.end(), bytes.begin()) &&
            DeclaresManyPixels(bytes.data() + kBitmap.size(), bytes.size() - kBitmap.size()))
            return;
        TBytesStream stream(bytes);
        picture_.LoadFromStream(stream);
    }

    int count_ = 0;
    std::int64_t big_ = 0;
    bool flag_ = false;
    std::string text_;
    int kind_ = 0;
    std::vector<std::string> tags_;
    TNotifyEvent onPoke_;
    TComponent* buddy_ = nullptr;
    TPicture picture_;
};

// The root is an item itself, so top-level properties take the same path as nested ones. It
// registers Poke so that an OnPoke value can name an existing method.
class TFuzzRoot : public TFuzzItem {
public:
    TFuzzRoot() : TFuzzItem(nullptr) {
        Methods().Add<void(TObject*)>("Poke", [](TObject*) {});
    }
    const char* ClassName() const override { return "TFuzzRoot"; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterClass<TFuzzItem>("TFuzzItem");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzRoot root;
    try {
        ReadComponentRes(root, std::string_view(reinterpret_cast<const char*>(data), size));
        // Runs only when the whole read succeeded, and writes back whatever state the text
        // produced.
        WriteComponentRes(root);
    } catch (const Exception&) {}
    return 0;
}
