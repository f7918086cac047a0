#pragma once
#include <cstdint>
#include <memory>

#include "controls/ImgPnlCompress.h"
#include "platform/forms/Controls.h"

namespace platform {
class TMemoryStream;
}

namespace controls {

class TImagePanel;

enum TControlType { ctPanel, ctButton };

// The picture inside an image panel. It fills the panel and hands every mouse event and click
// on to the panel, with the panel as sender and the same (panel) coordinates.
class TInsideImage : public platform::TImage {
public:
    explicit TInsideImage(platform::TComponent* owner);
    const char* ClassName() const override { return "TInsideImage"; }

protected:
    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;

private:
    void ParentClick(platform::TObject* Sender);
    void ParentDblClick(platform::TObject* Sender);
    TImagePanel* Panel() const;
};

// A borderless panel showing one picture through its inner image. As a button (ctButton) it
// hides itself while the left button is held on it, so the parent's picture shows the pressed
// face. Its mouse-up event fires only for a left release after a press on it, inside its bounds
// (edges included) or, with DoMouseUp, anywhere; the panel then runs the message pump once,
// guarded by FBusy against its own presses. A bitmap picture is stored in layouts as
// "CompressedData" (see CompressImage).
class TImagePanel : public platform::TPanel {
public:
    explicit TImagePanel(platform::TComponent* owner);
    ~TImagePanel() override;
    const char* ClassName() const override { return "TImagePanel"; }

    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool value);
    TControlType ControlType() const { return FControlType; }
    void SetControlType(TControlType value) { FControlType = value; }
    bool DoMouseUp() const { return FDoMouseUp; }
    void SetDoMouseUp(bool value) { FDoMouseUp = value; }
    // The inner image's own picture object.
    platform::TPicture* Picture() const;
    // Copies picture into the inner image's picture.
    void SetPicture(const platform::TPicture* picture);

    // The drawing surface of the picture's bitmap; an empty picture first gets a panel-sized
    // bitmap. EInvalidOperation when the picture holds another kind of graphic.
    platform::TCanvas* Canvas();
    // Repaints the inner image now.
    void ImageRefresh();
    // Block transfer into the picture's bitmap (nothing without one); Refresh repaints.
    void BitBlt(int X, int Y, int Width, int Height, platform::HDC SourceDC, int XSrc, int YSrc, std::uint32_t Rop,
                bool Refresh);

    bool Pressed() const { return FPressed; }
    bool Busy() const { return FBusy; }
    TInsideImage* Image() const { return FImage; }
    bool HasCompressed() const { return FCompressed != nullptr; }

    void DefineProperties(platform::TFiler& filer) override;
    void ReadState(platform::TReader& reader) override;
    void WriteState(platform::TWriter& writer) override;
    bool ReadProperty(std::string_view name, platform::TReader& reader) override;
    void WriteProperties(platform::TWriter& writer) override;

    void MouseDown(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    void MouseUp(platform::TMouseButton Button, platform::TShiftState Shift, int X, int Y) override;

protected:
    void Resize() override;
    void Paint() override;
    // Answered as done without drawing: a panel never shows its colour at run time.
    bool EraseBackground(platform::HDC dc) override;
    // Opaque only where the picture covers the whole panel.
    bool PaintsOpaque() const override;

private:
    friend class TInsideImage;

    void PictureChanged(platform::TObject* Sender);
    void ApplyAutoSize(bool value);
    void ReadCompressed(platform::TStream& stream);
    void WriteCompressed(platform::TStream& stream);
    void FreeCompressed();
    void NewCompressed();
    bool Inside(int X, int Y) const { return X >= 0 && X <= Width() && Y >= 0 && Y <= Height(); }

    bool FPressed = false;
    bool FBusy = false;
    TInsideImage* FImage = nullptr;  // owned through the component tree
    bool FAutoSize = true;
    TControlType FControlType = ctPanel;
    bool FDoMouseUp = false;
    std::unique_ptr<platform::TMemoryStream> FCompressed;
    platform::TNotifyEvent FOldPictureChange;
};

// The message text of the Canvas failure.
inline constexpr const char* SCanvasFailed = "Canvasの取得に失敗しました。";

}  // namespace controls
