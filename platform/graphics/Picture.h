#pragma once
#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/graphics/Bitmap.h"

namespace platform {

// Holds one graphic (or none). Assigning stores the picture's own copy. OnChange is the
// replaceable change notification: fired whenever the graphic is replaced or removed, or the
// held graphic reports a change.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;
    const char* ClassName() const override { return "TPicture"; }

    TGraphic* Graphic() const { return graphic_.get(); }
    // Stores a copy of graphic (nullptr removes the graphic).
    void SetGraphic(const TGraphic* graphic);
    // Takes ownership of graphic as it is.
    void SetGraphic(std::unique_ptr<TGraphic> graphic);
    // The held bitmap; any other graphic, or none, is first replaced by a new empty bitmap.
    TBitmap* Bitmap();
    int Width() const;
    int Height() const;

    // TPicture: copy its graphic; TGraphic: SetGraphic; nullptr: remove the graphic.
    void Assign(const TPersistent* source) override;

    // The ordinary stored form: class name, then the graphic's stream form.
    void SaveToStream(TStream& stream);
    void LoadFromStream(TStream& stream);

    TNotifyEvent OnChange;

protected:
    // A TBitmap destination takes the picture's graphic (becomes empty without one).
    void AssignTo(TPersistent* dest) const override;

private:
    void Changed();
    void Adopt(std::unique_ptr<TGraphic> graphic);
    std::unique_ptr<TGraphic> graphic_;
};

// Registry of graphic classes by name, for the picture's stored form.
using TGraphicFactory = std::unique_ptr<TGraphic> (*)();
void RegisterGraphicClass(const std::string& className, TGraphicFactory factory);

}  // namespace platform
