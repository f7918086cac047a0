/*
 * Turns component trees into indented text and back, with a registry of factories that creates
 * components by class name. Reading cuts the text into lines and walks them with one shared line
 * index: ReadData hands a property's name to the component, which calls back into the typed Read
 * methods for the value, and nested objects are created and read in turn. References are noted
 * during the walk and resolved after it, and then Loaded runs. Writing asks the components for the
 * same data in the form the Read methods parse.
 */
#include "platform/core/Streaming.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <map>
#include <mutex>

#include "platform/core/Consts.h"
#include "platform/core/Format.h"
#include "platform/core/Stream.h"

namespace platform {

namespace {

// Layouts of this size or more are refused before any parsing (the main form's is a few dozen KiB).
constexpr std::size_t kMaxLayoutBytes = std::size_t{64} << 20;
// Deepest nesting of objects accepted; deeper text is refused rather than recursed into.
constexpr int kMaxDepth = 64;

// Built on first use, so classes can register from static initializers in any order. std::less<>
// lets a string_view be looked up without making a string.
std::map<std::string, TComponentFactory, std::less<>>& Registry() {
    static std::map<std::string, TComponentFactory, std::less<>> registry;
    return registry;
}
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}

// The cast matters: the ctype functions are undefined for negative char values, which bytes above
// 0x7F can have.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// The dot admits names such as Font.Size; object and class names are held to a stricter rule in
// ParseObjectLine.
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

// Gives -1 for anything that is not a hex digit, which callers test for.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Taking off '\r' makes text with CRLF line ends read the same, since lines are split at '\n'
// alone.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// Registering a name again replaces its factory.
void RegisterClass(const std::string& className, TComponentFactory factory) {
    std::lock_guard lock(RegistryMutex());
    Registry()[className] = std::move(factory);
}

// The pointer stays valid after the lock is released: map nodes do not move and no entry is
// erased.
const TComponentFactory* FindClass(std::string_view className) {
    std::lock_guard lock(RegistryMutex());
    auto it = Registry().find(className);
    return it == Registry().end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- reader

struct TReader::Impl {
    // Views into the caller's text, which must outlive the reader.
    std::vector<std::string_view> lines;
    std::size_t line = 0;              // index of the line being worked on
    std::string_view value;            // the value text of the current property
    std::string propName;              // name of the current property
    std::vector<std::uint8_t> binary;  // decoded bytes of a binary value
    bool isBinary = false;
    // Set when the component claims the current binary property, so ReadData can tell an unknown
    // name.
    bool defineMatched = false;
    std::vector<std::pair<std::string, std::function<void(TComponent*)>>> fixups;
    // Runs parallel to fixups: entry i holds the line on which reference i was written.
    std::vector<std::pair<std::size_t, std::string>> fixupLines;
    // The root and its descendants in the order of their object lines, so a parent comes before
    // its children.
    std::vector<TComponent*> loaded;
    int depth = 0;
};

TReader::TReader(std::string_view text) : impl_(std::make_unique<Impl>()) {
    if (text.size() >= kMaxLayoutBytes) throw EReadError("layout too large");
    std::size_t start = 0;
    // With <=, text that ends in '\n' gives one last empty line, and empty text gives one line
    // too.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        impl_->lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

TReader::~TReader() = default;

// The line index counts from 0 and the message from 1, so impl_->line must point at the faulty
// line whenever this is called.
void TReader::Fail(const std::string& what) const {
    throw EReadError(Format("line %zu: %s", impl_->line + 1, what.c_str()));
}

namespace {

// Skips blank and comment lines; returns false at the end of the text.
bool NextContentLine(TReader::Impl& impl) {
    // Stops on the content line without consuming it; the caller advances. A '#' marks a comment
    // just at the start of a line, so it may appear inside a value.
    while (impl.line < impl.lines.size()) {
        std::string_view l = Trim(impl.lines[impl.line]);
        if (!l.empty() && l.front() != '#') return true;
        ++impl.line;
    }
    return false;
}

// "object Name: TClass" -> name, class.
bool ParseObjectLine(std::string_view l, std::string& name, std::string& cls) {
    l = Trim(l);
    if (l.substr(0, 7) != "object ") return false;
    l.remove_prefix(7);
    const std::size_t colon = l.find(':');
    if (colon == std::string_view::npos) return false;
    name = std::string(Trim(l.substr(0, colon)));
    cls = std::string(Trim(l.substr(colon + 1)));
    // Letters, digits and '_' with no leading digit, and no dots. An object without a name is
    // refused, since an empty string fails too.
    auto valid = [](const std::string& s) {
        if (s.empty() || !IsIdentStart(s[0])) return false;
        for (char c : s)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
        return true;
    };
    return valid(name) && valid(cls);
}

}  // namespace

// Fills an existing root from the text. The order is fixed: read the whole tree, resolve the
// references, drop csReading, then call Loaded, so that Loaded finds the tree complete and linked.
void TReader::ReadRootComponent(TComponent& root) {
    root_ = &root;
    Impl& impl = *impl_;
    if (!NextContentLine(impl)) Fail("empty layout");
    std::string name, cls;
    if (!ParseObjectLine(impl.lines[impl.line], name, cls)) Fail("expected \"object Name: TClass\"");
    if (cls != root.ClassName()) Fail("root class " + cls + " does not match " + root.ClassName());
    ++impl.line;
    root.SetComponentState(csLoading | csReading, 0);
    impl.loaded.push_back(&root);
    root.SetName(name);
    root.ReadState(*this);
    if (NextContentLine(impl)) Fail("text after the root object's end");

    for (std::size_t i = 0; i < impl.fixups.size(); ++i) {
        const std::string& ref = impl.fixups[i].first;
        // The root may be referred to as well, and is compared by the name just read from the
        // text.
        TComponent* target = ref == root.Name() ? &root : root.FindComponent(ref);
        if (!target) {
            // The walk has reached the end of the text by now, so the message is pointed back at
            // the line with the reference.
            impl.line = impl.fixupLines[i].first;
            Fail("unknown component \"" + ref + "\"");
        }
        impl.fixups[i].second(target);
    }
    // A separate pass, so that csReading is off for all loaded components before the first Loaded
    // call.
    for (TComponent* c : impl.loaded) c->SetComponentState(0, csReading);
    for (TComponent* c : impl.loaded) c->Loaded();
}

// Reads the body of one object up to and including its "end", starting on the line after its
// object line. Properties and child objects may be mixed in any order.
void TReader::ReadData(TComponent& instance) {
    Impl& impl = *impl_;
    // 64 nested calls pass and the 65th fails, which bounds the recursion for hostile or damaged
    // text.
    if (++impl.depth > kMaxDepth) Fail("objects nested too deeply");
    for (;;) {
        if (!NextContentLine(impl)) Fail("missing \"end\"");
        std::string_view l = Trim(impl.lines[impl.line]);
        if (l == "end") {
            ++impl.line;
            break;
        }
        std::string name, cls;
        if (l.substr(0, 7) == "object ") {
            if (!ParseObjectLine(l, name, cls)) Fail("expected \"object Name: TClass\"");
            const TComponentFactory* factory = FindClass(cls);
            if (!factory) Fail(Format(consts::SClassNotFound, cls.c_str()));
            // Looked up in the root, not in the parent, because references are resolved there and
            // need distinct names.
            if (root_->FindComponent(name)) Fail("duplicate component name \"" + name + "\"");
            ++impl.line;
            // The factory is given the root; the parent is set separately below.
            TComponent* child = (*factory)(*root_);
            child->SetComponentState(csLoading | csReading, 0);
            impl.loaded.push_back(child);
            child->SetName(name);
            child->SetParentComponent(&instance);
            child->ReadState(*this);
            // The child's own reading has moved past its "end", so the line index is not advanced
            // here.
            continue;
        }
        const std::size_t eq = l.find('=');
        if (eq == std::string_view::npos) Fail("expected \"Name = value\"");
        std::string_view prop = Trim(l.substr(0, eq));
        if (prop.empty() || !IsIdentStart(prop[0])) Fail("bad property name");
        for (char c : prop)
            if (!IsIdentChar(c)) Fail("bad property name");
        // Name and value are parked in impl, where the typed Read methods find them when the
        // component calls back.
        impl.propName = std::string(prop);
        impl.value = Trim(l.substr(eq + 1));
        impl.isBinary = false;
        const std::size_t propLine = impl.line;
        if (impl.value.substr(0, 1) == "{") {
            // Binary value: hex digits up to the closing brace, across lines.
            impl.isBinary = true;
            impl.binary.clear();
            std::string_view rest = impl.value.substr(1);
            // The first digit of an unfinished byte, or -1. It outlives the line loop, so a byte
            // may be split across two lines. For "4F" it holds 4, and then 4 << 4 | 15 gives 79.
            int pending = -1;
            bool closed = false;
            for (;;) {
                for (std::size_t i = 0; i < rest.size() && !closed; ++i) {
                    const char c = rest[i];
                    if (c == '}') {
                        if (pending >= 0) Fail("odd number of hex digits");
                        if (!Trim(rest.substr(i + 1)).empty()) Fail("text after \"}\"");
                        closed = true;
                    } else if (c == ' ' || c == '\t' || c == '\r') {
                        continue;
                    } else {
                        const int v = HexValue(c);
                        if (v < 0) Fail("bad hex digit");
                        if (pending < 0) {
                            pending = v;
                        } else {
                            impl.binary.push_back(static_cast<std::uint8_t>(pending << 4 | v));
                            pending = -1;
                        }
                    }
                }
                if (closed) break;
                if (++impl.line >= impl.lines.size()) {
                    // The index has run off the end, so the error names the line where the value
                    // began.
                    impl.line = propLine;
                    Fail("binary value without \"}\"");
                }
                rest = impl.lines[impl.line];
            }
            ++impl.line;
            impl.defineMatched = false;
            const std::size_t valueEnd = impl.line;
            // While the component decodes the bytes, errors should name the property's line, not
            // the closing brace; the index then jumps past the value.
            impl.line = propLine;
            instance.DefineProperties(*this);
            if (!impl.defineMatched) Fail(Format(consts::SUnknownProperty, impl.propName.c_str()));
            impl.line = valueEnd;
            continue;
        }
        if (impl.value.empty()) Fail("missing value");
        // The line index advances after the call, so a failing Read method reports this property's
        // line.
        if (!instance.ReadProperty(impl.propName, *this)) Fail(Format(consts::SUnknownProperty, impl.propName.c_str()));
        ++impl.line;
    }
    --impl.depth;
}

// A component offers its binary properties one after the other through DefineProperties; the one
// whose name matches the current property gets the bytes, and the others return at once.
void TReader::DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& readData,
                                   const std::function<void(TStream&)>& /*writeData*/, bool /*hasData*/) {
    Impl& impl = *impl_;
    if (!impl.isBinary || impl.defineMatched || name != impl.propName) return;
    // Marked before the null test: a property without a read function is accepted and its bytes
    // are dropped.
    impl.defineMatched = true;
    if (!readData) return;
    TBytesStream stream(impl.binary);
    try {
        readData(stream);
    } catch (const EAbort&) {
        throw;
    } catch (const EReadError& e) {
        Fail(impl.propName + ": " + e.Message());
    } catch (const Exception& e) {
        Fail(impl.propName + ": " + e.Message());
    }
}

std::int64_t TReader::ReadInteger() {
    std::string_view v = impl_->value;
    std::int64_t out = 0;
    const char* first = v.data();
    const char* last = v.data() + v.size();
    // from_chars does not take a leading '+', so it is stepped over.
    if (!v.empty() && v[0] == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, out);
    // The whole value must be used up: "12px" stops at 'p' and fails, as does a number too large
    // for 64 bits.
    if (ec != std::errc() || ptr != last || first == last) Fail("integer expected");
    return out;
}

std::int32_t TReader::ReadInt32() {
    const std::int64_t v = ReadInteger();
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        Fail("integer out of range");
    return static_cast<std::int32_t>(v);
}

bool TReader::ReadBoolean() {
    const std::string id = ReadIdent();
    if (id == "True") return true;
    if (id == "False") return false;
    Fail("True or False expected");
}

// Undoes the escapes of WriteString. The loop runs between the outer quotes, and a bare quote
// inside is an error.
std::string TReader::ReadString() {
    std::string_view v = impl_->value;
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') Fail("string expected");
    std::string out;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        if (c == '"') Fail("unescaped quote in string");
        if (c != '\\') {
            out += c;
            continue;
        }
        // The escaped character must lie before the closing quote, so a value of just "\" is
        // refused.
        if (++i + 1 >= v.size()) Fail("bad escape in string");
        switch (v[i]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'x': {
                // Two hex digits must fit before the closing quote. In "\x41" the x is at index 2
                // of 6, so 5 is still inside, and the digits give 'A'.
                if (i + 3 >= v.size()) Fail("bad escape in string");
                const int hi = HexValue(v[i + 1]), lo = HexValue(v[i + 2]);
                if (hi < 0 || lo < 0) Fail("bad escape in string");
                out += static_cast<char>(hi << 4 | lo);
                i += 2;
                break;
            }
            default: Fail("bad escape in string");
        }
    }
    return out;
}

std::string TReader::ReadIdent() {
    std::string_view v = impl_->value;
    if (v.empty() || !IsIdentStart(v[0])) Fail("identifier expected");
    for (char c : v)
        if (!IsIdentChar(c)) Fail("identifier expected");
    return std::string(v);
}

// Names match exactly, including case, and the first match in the list counts.
int TReader::ReadEnum(const std::vector<TEnumName>& names) {
    const std::string id = ReadIdent();
    for (const TEnumName& n : names)
        if (id == n.name) return n.value;
    Fail("unknown value " + id);
}

// "[a, b]" gives a and b, and "[]" gives an empty list. Names are returned in written order, with
// duplicates kept; their meaning is left to the caller.
std::vector<std::string> TReader::ReadSet() {
    std::string_view v = impl_->value;
    if (v.size() < 2 || v.front() != '[' || v.back() != ']') Fail("set expected");
    std::vector<std::string> out;
    std::string_view body = v.substr(1, v.size() - 2);
    while (!Trim(body).empty()) {
        const std::size_t comma = body.find(',');
        std::string_view item = Trim(body.substr(0, comma));
        if (item.empty() || !IsIdentStart(item[0])) Fail("bad set element");
        for (char c : item)
            if (!IsIdentChar(c)) Fail("bad set element");
        out.emplace_back(item);
        if (comma == std::string_view::npos) break;
        body.remove_prefix(comma + 1);
        // A comma must be followed by an element, so "[a,]" fails here, before the loop could end
        // quietly.
        if (Trim(body).empty()) Fail("bad set element");
    }
    return out;
}

// The target may stand further down in the text, so the name is stored and fixup runs after the
// whole tree is read. What fixup captures must still be alive then.
void TReader::ReadReference(std::function<void(TComponent*)> fixup) {
    const std::string name = ReadIdent();
    impl_->fixups.emplace_back(name, std::move(fixup));
    impl_->fixupLines.emplace_back(impl_->line, name);
}

// ---------------------------------------------------------------- writer

TWriter::TWriter() = default;
TWriter::~TWriter() = default;

// Indents by two spaces a level, for readers' sake: the reader trims them.
void TWriter::Line(std::string_view text) {
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_.append(text);
    out_ += '\n';
}

std::string TWriter::WriteRootComponent(TComponent& root) {
    root_ = &root;
    out_.clear();
    // Reset along with the text, because a failed earlier run can leave the depth raised.
    depth_ = 0;
    root.SetComponentState(csWriting, 0);
    try {
        Line("object " + root.Name() + ": " + root.ClassName());
        ++depth_;
        root.WriteState(*this);
        --depth_;
        Line("end");
    } catch (...) {
        // The root must not keep csWriting when a component throws.
        root.SetComponentState(0, csWriting);
        throw;
    }
    root.SetComponentState(0, csWriting);
    return std::move(out_);
}

// Writes the body of one object: plain properties, then binary ones, then children. Children are
// framed here by their object and end lines and write themselves through WriteState.
void TWriter::WriteData(TComponent& instance) {
    instance.WriteProperties(*this);
    instance.DefineProperties(*this);
    instance.GetChildren(
        [this](TComponent* child) {
            Line("object " + child->Name() + ": " + child->ClassName());
            ++depth_;
            child->SetComponentState(csWriting, 0);
            child->WriteState(*this);
            child->SetComponentState(0, csWriting);
            --depth_;
            Line("end");
        },
        root_);
}

void TWriter::WriteInteger(std::string_view name, std::int64_t value) {
    Line(std::string(name) + " = " + std::to_string(value));
}

void TWriter::WriteBoolean(std::string_view name, bool value) {
    Line(std::string(name) + " = " + (value ? "True" : "False"));
}

void TWriter::WriteString(std::string_view name, std::string_view value) {
    std::string s = std::string(name) + " = \"";
    // Read as unsigned, so bytes of 0x80 and above, such as UTF-8 text, pass unchanged rather than
    // counting as control characters.
    for (unsigned char c : value) {
        switch (c) {
            case '"': s += "\\\""; break;
            case '\\': s += "\\\\"; break;
            case '\n': s += "\\n"; break;
            case '\r': s += "\\r"; break;
            case '\t': s += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F)
                    s += Format("\\x%02X", c);
                else
                    s += static_cast<char>(c);
        }
    }
    s += '"';
    Line(s);
}

void TWriter::WriteIdent(std::string_view name, std::string_view ident) {
    Line(std::string(name) + " = " + std::string(ident));
}

// The names table must cover the value, since the text holds names and not numbers.
void TWriter::WriteEnum(std::string_view name, int value, const std::vector<TEnumName>& names) {
    for (const TEnumName& n : names)
        if (n.value == value) return WriteIdent(name, n.name);
    assert(false && "enum value without a name");
}

void TWriter::WriteSet(std::string_view name, const std::vector<std::string>& idents) {
    std::string s = std::string(name) + " = [";
    for (std::size_t i = 0; i < idents.size(); ++i) s += (i ? ", " : "") + idents[i];
    Line(s + "]");
}

// A null reference writes no line, so on reading the property keeps what the component already
// had.
void TWriter::WriteReference(std::string_view name, const TComponent* component) {
    if (component) WriteIdent(name, component->Name());
}

// Collects the bytes in memory first, so if writeData throws, no half-written value enters the
// text.
void TWriter::DefineBinaryProperty(std::string_view name, const std::function<void(TStream&)>& /*readData*/,
                                   const std::function<void(TStream&)>& writeData, bool hasData) {
    if (!hasData || !writeData) return;
    TMemoryStream bytes;
    writeData(bytes);
    Line(std::string(name) + " = {");
    ++depth_;
    static const char kHex[] = "0123456789ABCDEF";
    const auto data = bytes.Bytes();
    // 32 bytes, or 64 digits, to a row: 40 bytes make rows of 32 and 8. No bytes make no rows, and
    // the braces alone read back as an empty value.
    for (std::size_t i = 0; i < data.size(); i += 32) {
        std::string row;
        for (std::size_t j = i; j < data.size() && j < i + 32; ++j) {
            row += kHex[data[j] >> 4];
            row += kHex[data[j] & 15];
        }
        Line(row);
    }
    --depth_;
    Line("}");
}

// The reader keeps views into layoutText, which is enough here because it does not outlive the
// call.
void ReadComponentRes(TComponent& root, std::string_view layoutText) {
    TReader reader(layoutText);
    reader.ReadRootComponent(root);
}

std::string WriteComponentRes(TComponent& root) {
    TWriter writer;
    return writer.WriteRootComponent(root);
}

}  // namespace platform
