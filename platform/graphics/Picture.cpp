/*
 * Holds a picture's single graphic and moves it between objects and streams. Each replacement ends
 * in Adopt, which takes ownership, routes the graphic's change event to the picture and then
 * reports a change itself. Assigning clones first, while loading looks the stored class name up in
 * a registry, builds an empty graphic with the factory found there and lets it read the rest of
 * the stream.
 */
#include "platform/graphics/Picture.h"

#include <algorithm>
#include <map>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Stream.h"
#include "platform/graphics/Jpeg.h"

namespace platform {

namespace {

// The map is built on first use, so a class registered during static initialisation elsewhere
// still finds the two built-in entries in place.
std::map<std::string, TGraphicFactory>& GraphicClasses() {
    static std::map<std::string, TGraphicFactory> classes = {
        {"TBitmap", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TBitmap>(); }},
        {"TJPEGImage", []() -> std::unique_ptr<TGraphic> { return std::make_unique<TJPEGImage>(); }},
    };
    return classes;
}

}  // namespace

void RegisterGraphicClass(const std::string& className, TGraphicFactory factory) {
    // Registering a name again replaces its factory, also for the built-in names.
    GraphicClasses()[className] = factory;
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

// The clone exists before Adopt drops the old graphic, so passing the picture's own graphic works.
void TPicture::SetGraphic(const TGraphic* graphic) { Adopt(graphic ? graphic->Clone() : nullptr); }

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) { Adopt(std::move(graphic)); }

// Replacing a graphic of another class discards its pixels without converting them and fires
// OnChange. The picture keeps ownership of the returned bitmap.
TBitmap* TPicture::Bitmap() {
    if (auto* bitmap = dynamic_cast<TBitmap*>(graphic_.get())) return bitmap;
    Adopt(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::AssignTo(TPersistent* dest) const {
    if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
        bitmap->Assign(graphic_.get());
        return;
    }
    TPersistent::AssignTo(dest);
}

void TPicture::Assign(const TPersistent* source) {
    if (!source) {
        SetGraphic(static_cast<const TGraphic*>(nullptr));
    } else if (auto* picture = dynamic_cast<const TPicture*>(source)) {
        // Assigning a picture to itself neither clones nor fires OnChange.
        if (picture != this) SetGraphic(picture->Graphic());
    } else if (auto* graphic = dynamic_cast<const TGraphic*>(source)) {
        SetGraphic(graphic);
    } else {
        TPersistent::Assign(source);
    }
}

// Stored form: one length byte and the class name (0: no graphic), then the graphic's stream form.
void TPicture::SaveToStream(TStream& stream) {
    const std::string name = graphic_ ? graphic_->ClassName() : "";
    // The length must fit one byte, so a longer name is cut at 255 characters. "TBitmap" is stored
    // as the byte 7 and seven letters, without a terminating zero.
    const auto length = static_cast<std::uint8_t>(std::min<std::size_t>(name.size(), 255));
    stream.WriteBuffer(&length, 1);
    stream.WriteBuffer(name.data(), length);
    if (graphic_) graphic_->SaveToStream(stream);
}

void TPicture::LoadFromStream(TStream& stream) {
    const std::uint8_t length = stream.ReadByte();
    if (length == 0) {
        SetGraphic(static_cast<const TGraphic*>(nullptr));
        return;
    }
    std::string name(length, '\0');
    stream.ReadBuffer(name.data(), length);
    auto it = GraphicClasses().find(name);
    if (it == GraphicClasses().end()) throw EClassNotFound(Format(consts::SClassNotFound, name.c_str()));
    std::unique_ptr<TGraphic> graphic = it->second();
    // Reads into a local object, so an exception here or for an unknown class leaves the old
    // graphic in place and fires no OnChange.
    graphic->LoadFromStream(stream);
    Adopt(std::move(graphic));
}

void TPicture::Changed() {
    if (OnChange) OnChange(this);
}

void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    // Overwrites any handler the graphic brought along. The raw this stays valid because the
    // picture owns the graphic.
    if (graphic_) graphic_->OnChange = TNotifyEvent([this](TObject*) { Changed(); });
    Changed();
}

}  // namespace platform
