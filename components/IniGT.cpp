/*
 * Resolves FileName and DefaultDir to one path and keeps a TIniFile bound to it, through which
 * integers are looked up. A change to either value ends in SetFileName, which resolves the path
 * again and replaces the reader, so the two may be streamed in either order. Loaded supplies a
 * name only when none was set. Fence is stored and streamed but plays no part in ReadInteger.
 */
#include "components/IniGT.h"

#include <limits>

#include "platform/backend/Backend.h"
#include "platform/core/Streaming.h"
#include "platform/forms/Forms.h"
#include "platform/services/Folders.h"
#include "platform/services/IniFile.h"

namespace components {

using namespace platform;

namespace {

// The same spellings serve ReadProperty and WriteProperties, so a renamed entry would no longer
// match forms stored with the old name.
const std::vector<TEnumName> kDefaultDirs = {
    {ddApplication, "ddApplication"}, {ddWindows, "ddWindows"}, {ddNone, "ddNone"}};
const std::vector<TEnumName> kFences = {{fnDoubleQuote, "fnDoubleQuote"},
                                        {fnParenthesis, "fnParenthesis"},
                                        {fnVer11Mode, "fnVer11Mode"},
                                        {fnNone, "fnNone"}};

struct Registrar {
    Registrar() { RegisterClass<TIniGT>("TIniGT"); }
} registrar;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A folder part: a backslash or a drive colon, and on this system a slash too.
bool HasFolderPart(const std::string& name) { return name.find_first_of("\\:/") != std::string::npos; }

}  // namespace

// The output is written only on success, which lets ReadInteger pass an uninitialised variable and
// fall back to its default on false.
bool TryStrToInt32(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return false;
    if (text[i] == '$') {
        if (++i == text.size()) return false;
        std::uint64_t v = 0;
        for (; i < text.size(); ++i) {
            const int d = HexDigit(text[i]);
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
            // Testing after each digit keeps v far from 64-bit overflow however long the text is.
            // "$FFFFFFFF" passes and becomes -1 in the cast below; "$100000000" is refused.
            if (v > 0xFFFFFFFFu) return false;
        }
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        return true;
    }
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == text.size()) return false;
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
        if (v > limit) return false;
    }
    // Negated in 64 bits, because the magnitude 2147483648 does not fit a positive 32-bit integer.
    value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
    return true;
}

// A reader exists from the start, so IniPath and ReadInteger can dereference FIniFile before a
// name is set.
TIniGT::TIniGT(TComponent* owner) : TComponent(owner), FIniFile(std::make_unique<TIniFile>(std::string())) {}

// Defined here because the header only forward-declares TIniFile, and unique_ptr needs the
// complete type to delete it.
TIniGT::~TIniGT() = default;

std::string TIniGT::ExecutablePath() const { return ExeName(); }

// The title folder is used as it stands, so it must already end in '/'. Otherwise
// "/opt/game/player" gives "/opt/game/"; with no slash, npos + 1 wraps to 0 and the folder is
// empty.
std::string TIniGT::ApplicationFolder() const {
    if (!TitleDir().empty()) return TitleDir();
    const std::string exe = ExecutablePath();
    return exe.substr(0, exe.rfind('/') + 1);
}

void TIniGT::SetDefaultDir(TIniGTDefaultDir value) {
    FDefaultDir = value;
    // Passes a copy, so the argument does not alias the FFileName that SetFileName assigns.
    SetFileName(std::string(FFileName));
}

void TIniGT::SetFileName(const std::string& value) {
    FFileName = value;
    FIniFile.reset();
    std::string path;
    if (HasFolderPart(value)) {
        path = value;
    } else {
        switch (FDefaultDir) {
            case ddApplication: path = ApplicationFolder() + value; break;
            case ddWindows: path = WindowsDir() + "/" + value; break;
            case ddNone: path = value; break;
        }
    }
    FIniFile = std::make_unique<TIniFile>(std::move(path));
}

std::string TIniGT::IniPath() const { return FIniFile->FileName(); }

void TIniGT::SetFence(TIniGTFence value) {
    if (value != FFence) {
        // The message only informs: the new value is stored afterwards in either case.
        if (Designing() && FFence == fnVer11Mode) {
            if (Application)
                Application->MessageBox(SFenceWarning, Application->Title(), MB_OK);
            else if (HasBackend())
                CurrentBackend().MessageBox(BoxRequest(SFenceWarning, "", MB_OK));
        }
        FFence = value;
    }
    // Cleared even when the value did not change, so an explicit fnNone read from a form is not
    // replaced in Loaded.
    FFenceNotSet = false;
}

void TIniGT::Loaded() {
    TComponent::Loaded();
    // "/opt/game/PLAYER.bin" becomes "PLAYER", "PLAYER.INI", "player.ini" and finally
    // "Player.ini". Only ASCII letters change case.
    if (FFileName.empty() && !Designing()) {
        const std::string exe = ExecutablePath();
        std::string name = exe.substr(exe.rfind('/') + 1);
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.erase(dot);
        name += ".INI";
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
        SetFileName(name);
    }
    // Set directly rather than through SetFence, so FFenceNotSet keeps saying that nobody chose
    // the value.
    if (Designing() && FFenceNotSet) FFence = fnVer11Mode;
}

std::int32_t TIniGT::ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const {
    std::string text = FIniFile->ReadString(section, key, "");
    // "0x1F" becomes "$1F" and reads as 31. A bare "0x" is left alone and fails at the 'x', giving
    // def.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");
    std::int32_t value;
    return TryStrToInt32(text, value) ? value : def;
}

bool TIniGT::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "DefaultDir")
        SetDefaultDir(static_cast<TIniGTDefaultDir>(reader.ReadEnum(kDefaultDirs)));
    else if (name == "FileName")
        SetFileName(reader.ReadString());
    else if (name == "Fence")
        SetFence(static_cast<TIniGTFence>(reader.ReadEnum(kFences)));
    else
        return TComponent::ReadProperty(name, reader);
    return true;
}

void TIniGT::WriteProperties(TWriter& writer) {
    TComponent::WriteProperties(writer);
    writer.WriteEnum("DefaultDir", FDefaultDir, kDefaultDirs);
    // An empty name is left out, so Loaded derives it from the executable when the program runs.
    if (!FFileName.empty()) writer.WriteString("FileName", FFileName);
    writer.WriteEnum("Fence", FFence, kFences);
}

}  // namespace components
