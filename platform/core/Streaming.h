#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Exceptions.h"

namespace platform {

class TStream;

// The stored layout is text, one property per line, objects nested by parent:
//
//   object FrmMain: TFrmMain
//     Caption = "ORVANTIS"            strings: UTF-8 in double quotes, \" \\ \n \r \t \xHH escapes
//     ClientWidth = 600               integers
//     BorderIcons = [biSystemMenu, biMinimize]   sets
//     OnCreate = FormCreate           events by handler name; enum values, True/False and
//     object PBack: TImagePanel         component references are identifiers too
//       CompressedData = {           binary properties: hex, any layout of lines
//         4A1F0000789C...
//       }
//     end
//   end
//
// '#' starts a comment line. Every component of the layout is owned by the root; nesting gives
// the parent (for controls). Bad text raises EReadError with "line N: ..." in the message.

// Declares binary properties for a component (see TPersistent::DefineProperties).
class TFiler {
public:
    virtual ~TFiler() = default;
    // readData gets a stream of exactly the stored bytes; writeData writes them; the property is
    // written only when hasData is true.
    virtual void DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                                      const std::function<void(TStream&)>& writeData, bool hasData) = 0;
    TComponent* Root() const { return root_; }

protected:
    TComponent* root_ = nullptr;
};

struct TEnumName {
    int value;
    const char* name;
};

// Reads a stored layout into an existing root component, creating the components it lists.
class TReader : public TFiler {
public:
    explicit TReader(std::string_view text);
    ~TReader() override;

    // Reads the whole layout into root (whose class must match the first object line), then
    // resolves references and calls Loaded on every component read, in reading order.
    void ReadRootComponent(TComponent& root);

    // Used by TComponent::ReadState: the properties, then the nested objects, up to "end".
    void ReadData(TComponent& instance);

    // Value readers for ReadProperty overrides; each raises EReadError on a value of another kind.
    std::int64_t ReadInteger();
    std::int32_t ReadInt32();  // range-checked
    bool ReadBoolean();
    std::string ReadString();
    std::string ReadIdent();
    int ReadEnum(const std::vector<TEnumName>& names);
    std::vector<std::string> ReadSet();
    // Binds a handler of the root's method table by name.
    template <class Sig>
    void ReadEvent(TEvent<Sig>& event) {
        const std::string name = ReadIdent();
        TEvent<Sig> found = root_->Methods().template Find<Sig>(name);
        if (!found) Fail("no handler \"" + name + "\" of that kind");
        event = std::move(found);
    }
    // A component of the root by name, handed to fixup once the whole tree has been read.
    void ReadReference(std::function<void(TComponent*)> fixup);

    // Raises EReadError "line N: what".
    [[noreturn]] void Fail(const std::string& what) const;

    void DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                              const std::function<void(TStream&)>& writeData, bool hasData) override;

    // The reader works on one value at a time; these are its internals.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Writes a component tree as a stored layout.
class TWriter : public TFiler {
public:
    TWriter();
    ~TWriter() override;

    // Writes root and, nested, every component it owns; returns the text.
    std::string WriteRootComponent(TComponent& root);

    // Used by TComponent::WriteState: properties, binary properties, then children.
    void WriteData(TComponent& instance);

    void WriteInteger(std::string_view name, std::int64_t value);
    void WriteBoolean(std::string_view name, bool value);
    void WriteString(std::string_view name, std::string_view value);
    void WriteIdent(std::string_view name, std::string_view ident);
    void WriteEnum(std::string_view name, int value, const std::vector<TEnumName>& names);
    void WriteSet(std::string_view name, const std::vector<std::string>& idents);
    // Writes the binding only when the event carries a handler name.
    template <class Sig>
    void WriteEvent(std::string_view name, const TEvent<Sig>& event) {
        if (event && !event.HandlerName().empty()) WriteIdent(name, event.HandlerName());
    }
    void WriteReference(std::string_view name, const TComponent* component);

    void DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                              const std::function<void(TStream&)>& writeData, bool hasData) override;

private:
    std::string out_;
    int depth_ = 0;
    void Line(std::string_view text);
};

// Class registry: creates layout components by class name.
using TComponentFactory = std::function<TComponent*(TComponent& owner)>;
void RegisterClass(const std::string& className, TComponentFactory factory);
template <class T>
void RegisterClass(const std::string& className) {
    RegisterClass(className, [](TComponent& owner) -> TComponent* { return TComponent::Make<T>(owner); });
}
// nullptr when no class of that name is registered.
const TComponentFactory* FindClass(std::string_view className);

// Convenience: read a layout text into root; write root's layout text.
void ReadComponentRes(TComponent& root, std::string_view layoutText);
std::string WriteComponentRes(TComponent& root);

}  // namespace platform
