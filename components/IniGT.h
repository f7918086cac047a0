#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Component.h"

namespace platform {
class TIniFile;
}

namespace components {

enum TIniGTDefaultDir { ddApplication, ddWindows, ddNone };
enum TIniGTFence { fnDoubleQuote, fnParenthesis, fnVer11Mode, fnNone };

// The designer's warning when Fence leaves fnVer11Mode.
inline constexpr const char* SFenceWarning =
    "fnVer11Mode以外の値にすると、TIniGTのVer1.0とVer1.1で書き込んだﾌｧｲﾙを正しく読めない事があります。";

// Converts text to a 32-bit signed integer: leading spaces skipped, then "$" and hexadecimal
// digits (fitting 32 bits, taken as signed) or an optional sign and decimal digits (in range),
// running to the end of the text. Returns false for anything else.
bool TryStrToInt32(std::string_view text, std::int32_t& value);

// Binds an INI file to the form and reads integer settings from it. FileName defaults (once
// loading has finished) to the executable's name with ".ini"; DefaultDir says where a bare name
// lives: ddApplication is the executable's folder, or the title folder the program was given in
// its place. The file is read afresh at each ReadInteger.
class TIniGT : public platform::TComponent {
public:
    explicit TIniGT(platform::TComponent* owner);
    ~TIniGT() override;
    const char* ClassName() const override { return "TIniGT"; }

    TIniGTDefaultDir DefaultDir() const { return FDefaultDir; }
    // Stores the value and resolves FileName anew under it.
    void SetDefaultDir(TIniGTDefaultDir value);
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& value);
    TIniGTFence Fence() const { return FFence; }
    void SetFence(TIniGTFence value);

    // The path the reader is bound to (the resolved FileName).
    std::string IniPath() const;

    // The integer of key in section; def when the file, section or key is missing or the text
    // is no integer. "0x"/"0X" before hexadecimal digits reads as "$".
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;

    void Loaded() override;
    bool ReadProperty(std::string_view name, platform::TReader& reader) override;
    void WriteProperties(platform::TWriter& writer) override;

protected:
    // The executable's full path; tests substitute another.
    virtual std::string ExecutablePath() const;

private:
    // The folder of a bare name under ddApplication, ending in '/'.
    std::string ApplicationFolder() const;

    bool FFenceNotSet = true;
    std::unique_ptr<platform::TIniFile> FIniFile;
    TIniGTDefaultDir FDefaultDir = ddApplication;
    std::string FFileName;
    TIniGTFence FFence = fnNone;
};

}  // namespace components
