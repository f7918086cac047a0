/*
 * Loads component trees from layout text, writes them back and checks the streams and file reads
 * underneath. A sample component routes each property name to a typed read or write call, while
 * its parent and child hooks tell the writer how to nest components that all belong to the root.
 * Loading creates the children, resolves references between them and only then calls Loaded, so a
 * reference may name a component that appears later in the text. The remaining tests cover
 * ownership and removal notices, the limits of memory streams, and which files are refused and
 * with what message.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Consts.h"
#include "platform/core/Format.h"
#include "platform/core/Stream.h"
#include "platform/core/Streaming.h"
#include "support/OddFiles.h"

using namespace platform;

namespace {

// A small component with one property of each kind, a binary property and a reference.
class TSample : public TComponent {
public:
    using TComponent::TComponent;
    const char* ClassName() const override { return "TSample"; }

    // The 7 here must match the one in WriteProperties: a Count equal to it is left out of the
    // text, and a reader then gets it back only from this initializer.
    int Count = 7;  // default 7
    bool Flag = false;
    std::string Text;
    int Kind = 0;
    std::vector<std::string> Tags;
    TNotifyEvent OnPoke;
    TComponent* Buddy = nullptr;
    std::vector<std::uint8_t> Blob;
    TSample* ParentSample = nullptr;
    int LoadedCalls = 0;
    // Records whether Buddy was already set when Loaded ran, which can't be told from Buddy itself
    // after loading has ended.
    bool BuddyAtLoaded = false;

    // Shared by ReadProperty and WriteProperties, so a name written for a value reads back as the
    // same value: skFancy becomes 1 and 1 becomes skFancy.
    inline static const std::vector<TEnumName> kKinds = {{0, "skPlain"}, {1, "skFancy"}};

    // Each branch consumes the value that follows the name. A name not known here goes to the base
    // class, whose result is passed on, so an inherited property still loads and an unknown one
    // ends as a read error.
    bool ReadProperty(std::string_view name, TReader& r) override {
        if (name == "Count")
            Count = r.ReadInt32();
        else if (name == "Flag")
            Flag = r.ReadBoolean();
        else if (name == "Text")
            Text = r.ReadString();
        else if (name == "Kind")
            Kind = r.ReadEnum(kKinds);
        else if (name == "Tags")
            Tags = r.ReadSet();
        else if (name == "OnPoke")
            r.ReadEvent(OnPoke);
        else if (name == "Buddy")
            r.ReadReference([this](TComponent* c) { Buddy = c; });
        else
            return TComponent::ReadProperty(name, r);
        return true;
    }
    // Properties with a default are written only when they differ from it, so every condition here
    // has to agree with the field's initializer. The names must also match those in ReadProperty,
    // or the written text could not be loaded again.
    void WriteProperties(TWriter& w) override {
        TComponent::WriteProperties(w);
        if (Count != 7) w.WriteInteger("Count", Count);
        if (Flag) w.WriteBoolean("Flag", Flag);
        if (!Text.empty()) w.WriteString("Text", Text);
        if (Kind != 0) w.WriteEnum("Kind", Kind, kKinds);
        if (!Tags.empty()) w.WriteSet("Tags", Tags);
        w.WriteEvent("OnPoke", OnPoke);
        w.WriteReference("Buddy", Buddy);
    }
    // The read callback takes the stream's whole size as the length of the value, so the Blob
    // needs no length of its own in the text. The last argument tells the filer whether there is
    // anything to write; an empty Blob is left out.
    void DefineProperties(TFiler& f) override {
        f.DefineBinaryProperty(
            "Blob",
            [this](TStream& s) {
                Blob.resize(static_cast<std::size_t>(s.Size()));
                s.ReadBuffer(Blob.data(), Blob.size());
            },
            [this](TStream& s) { s.WriteBuffer(Blob.data(), Blob.size()); }, !Blob.empty());
    }
    bool HasParent() const override { return ParentSample != nullptr; }
    // A parent that is also the owner is stored as null. Components directly under the root
    // therefore report no parent, which is what GetChildren looks for when it lists the root's own
    // children.
    void SetParentComponent(TComponent* p) override {
        ParentSample = dynamic_cast<TSample*>(p) == Owner() ? nullptr : dynamic_cast<TSample*>(p);
    }
    TComponent* GetParentComponent() const override { return ParentSample; }
    // Walks the root's components rather than this object's, because the root owns nested ones
    // too. The parent then decides who reports each: for kLayout the root passes on A, which has
    // no parent, and A passes on B. Without the filter B would also be listed directly under the
    // root.
    void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) override {
        for (int i = 0; i < root->ComponentCount(); ++i) {
            auto* s = dynamic_cast<TSample*>(root->Components(i));
            if (s && (root == this ? !s->HasParent() : s->ParentSample == this)) proc(s);
        }
    }
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCalls;
        BuddyAtLoaded = Buddy != nullptr;
    }
};

class TSampleRoot : public TSample {
public:
    // Handlers are found by name in the root's method table, so this entry is what lets "OnPoke =
    // Poke" in the layout bind to the counter.
    explicit TSampleRoot() : TSample(nullptr) {
        Methods().Add<void(TObject*)>("Poke", [this](TObject*) { ++pokes; });
    }
    const char* ClassName() const override { return "TSampleRoot"; }
    int pokes = 0;
};

// Registers TSample during static initialization, before any test runs, so that the reader can
// create one from its class name. The root class needs no entry for these tests, since the caller
// supplies the root object.
struct Registrar {
    Registrar() { RegisterClass<TSample>("TSample"); }
} registrar;

// The raw literal passes the backslash escapes to the reader undecoded, so its own string parsing
// is exercised. A names B as its Buddy before B is declared, and the Blob is split over two lines
// to show that the digits run on.
const char* kLayout = R"(# sample
object Root: TSampleRoot
  Count = 3
  object A: TSample
    Text = "caf\xC3\xA9 \"quoted\" \\ line\n"
    Kind = skFancy
    Tags = [one, two]
    OnPoke = Poke
    Buddy = B
    Blob = {
      00FF10
      7A
    }
    object B: TSample
      Flag = True
      Count = -2147483648
    end
  end
end
)";

}  // namespace

TEST(TReader, ReadsPropertiesChildrenEventsReferencesAndBinary) {
    TSampleRoot root;
    ReadComponentRes(root, kLayout);
    EXPECT_EQ(root.Name(), "Root");
    EXPECT_EQ(root.Count, 3);
    auto* a = dynamic_cast<TSample*>(root.FindComponent("A"));
    auto* b = dynamic_cast<TSample*>(root.FindComponent("B"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Owner(), &root);
    EXPECT_EQ(b->Owner(), &root);
    EXPECT_EQ(b->ParentSample, a);
    EXPECT_EQ(a->Text, "caf\xC3\xA9 \"quoted\" \\ line\n");
    EXPECT_EQ(a->Kind, 1);
    EXPECT_EQ(a->Tags, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(a->Blob, (std::vector<std::uint8_t>{0x00, 0xFF, 0x10, 0x7A}));
    EXPECT_EQ(a->Buddy, b);
    EXPECT_TRUE(a->BuddyAtLoaded) << "references are resolved before Loaded";
    EXPECT_EQ(a->LoadedCalls, 1);
    EXPECT_EQ(root.LoadedCalls, 1);
    EXPECT_TRUE(b->Flag);
    // The digits alone, 2147483648, are one more than INT32_MAX, so the value fits only when the
    // sign is taken into account.
    EXPECT_EQ(b->Count, INT32_MIN);
    EXPECT_FALSE(a->Loading());
    a->OnPoke(a);
    EXPECT_EQ(root.pokes, 1);
}

TEST(TWriter, RoundTripWritesOnlyNonDefaultsAndReadsBack) {
    TSampleRoot root;
    ReadComponentRes(root, kLayout);
    const std::string text = WriteComponentRes(root);
    // Only A still has the default Count, as the root has 3 and B has INT32_MIN, so this text
    // could come from nowhere but a default being written.
    EXPECT_EQ(text.find("Count = 7"), std::string::npos);
    EXPECT_NE(text.find("OnPoke = Poke"), std::string::npos);
    TSampleRoot again;
    ReadComponentRes(again, text);
    // Comparing the second text with the first covers all the written properties at once,
    // including nesting and order.
    EXPECT_EQ(WriteComponentRes(again), text);
    auto* a = dynamic_cast<TSample*>(again.FindComponent("A"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Text, "caf\xC3\xA9 \"quoted\" \\ line\n");
    EXPECT_EQ(a->Blob.size(), 4u);
}

TEST(TReader, BadTextFailsWithTheLineNumber) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"", "line 2: empty layout"},
        {"object Root: TOther\nend\n", "line 1: root class"},
        {"object Root: TSampleRoot\n  Count = x\nend\n", "line 2: integer expected"},
        {"object Root: TSampleRoot\n  Count = 99999999999\nend\n", "line 2: integer out of range"},
        {"object Root: TSampleRoot\n  Nope = 1\nend\n", "line 2: Property Nope does not exist"},
        {"object Root: TSampleRoot\n  object X: TMissing\n  end\nend\n", "line 2: Class TMissing not found"},
        {"object Root: TSampleRoot\n  Count = 1\n", "missing \"end\""},
        {"object Root: TSampleRoot\n  Blob = {\n  0F\n", "line 2: binary value without"},
        {"object Root: TSampleRoot\n  Blob = { 0G }\nend\n", "line 2: bad hex digit"},
        {"object Root: TSampleRoot\n  Text = \"open\nend\n", "line 2: string expected"},
        {"object Root: TSampleRoot\n  OnPoke = Missing\nend\n", "line 2: no handler"},
        {"object Root: TSampleRoot\n  Buddy = Nobody\nend\n", "line 2: unknown component"},
        {"object Root: TSampleRoot\n  object A: TSample\n  end\n  object A: TSample\n  end\nend\n",
         "line 4: duplicate component name"},
        {"object Root: TSampleRoot\nend\nextra\n", "text after the root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new root for each case, as a failed load may leave earlier properties and children
        // behind.
        TSampleRoot root;
        try {
            ReadComponentRes(root, c.text);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_NE(e.Message().find(c.want), std::string::npos) << e.Message();
        }
    }
}

TEST(TReader, DeepNestingIsRefusedNotRecursed) {
    std::string text = "object Root: TSampleRoot\n";
    // The names N0 to N199 are all different, so the load can't be refused for a duplicate name
    // instead.
    for (int i = 0; i < 200; ++i) text += "object N" + std::to_string(i) + ": TSample\n";
    TSampleRoot root;
    EXPECT_THROW(ReadComponentRes(root, text), EReadError);
}

TEST(TComponent, OwnerFreesChildrenLastFirstAndNotifiesSubscribers) {
    std::vector<std::string> order;
    struct TProbe : TComponent {
        std::vector<std::string>* log;
        TComponent* watched = nullptr;
        TProbe(TComponent* o, std::vector<std::string>* l) : TComponent(o), log(l) {}
        ~TProbe() override { log->push_back(Name()); }
        void Notification(TComponent* c, TOperation op) override {
            TComponent::Notification(c, op);
            // The pointer must be dropped on removal, or it would outlive the component it points
            // to.
            if (op == TOperation::opRemove && c == watched) watched = nullptr;
        }
    };
    // Declared after order, so the log still exists whenever the owner frees a probe, even if the
    // test ends early.
    auto owner = std::make_unique<TComponent>(nullptr);
    auto* a = TComponent::Make<TProbe>(*owner, &order);
    a->SetName("a");
    auto* b = TComponent::Make<TProbe>(*owner, &order);
    b->SetName("b");
    auto* c = TComponent::Make<TProbe>(*owner, &order);
    c->SetName("c");
    a->watched = b;
    b->FreeNotification(a);
    owner->FreeComponent(b);
    EXPECT_EQ(a->watched, nullptr);
    EXPECT_EQ(owner->ComponentCount(), 2);
    owner.reset();
    // b was freed by hand and comes first; the owner then frees what is left in reverse order of
    // creation, c before a.
    EXPECT_EQ(order, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(TMemoryStream, ShortReadsReadBufferFailsCopyFromAndSeek) {
    TMemoryStream m;
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    m.WriteBuffer(bytes, 5);
    EXPECT_EQ(m.Size(), 5);
    m.SetPosition(3);
    std::uint8_t buf[8] = {};
    // From position 3 of 5 only two bytes remain. Read reports that short count, whereas
    // ReadBuffer below treats one byte for a request of two as an error.
    EXPECT_EQ(m.Read(buf, 8), 2u);
    EXPECT_EQ(buf[0], 4);
    m.SetPosition(4);
    EXPECT_THROW(m.ReadBuffer(buf, 2), EReadError);
    EXPECT_THROW(m.Seek(-1, SeekOrigin::Begin), EStreamError);
    // Position 2 is chosen so that a copy of all five bytes proves the source was rewound; a copy
    // from here would give three.
    m.SetPosition(2);
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(m, 0), 5);  // 0 = everything, from the start
    EXPECT_EQ(copy.Size(), 5);
    m.SetPosition(1);
    TMemoryStream part;
    // A count other than 0 copies from the current position: bytes 2, 3 and 4.
    part.CopyFrom(m, 3);
    EXPECT_EQ(part.Memory()[0], 2);
    EXPECT_THROW(part.CopyFrom(m, 5), EReadError);
    m.SetPosition(0);
    // The bytes 1, 2, 3, 4 are taken with the lowest first, whatever follows them in the stream.
    EXPECT_EQ(m.ReadInt32(), 0x04030201);
}

TEST(TFileStream, MissingFileErrorNamesTheFile) {
    try {
        TFileStream f("/nonexistent/dir/Shell00.GDT", FileMode::OpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find("/nonexistent/dir/Shell00.GDT"), std::string::npos);
    }
    EXPECT_THROW(ReadWholeFile("/"), EReadError) << "a folder opens but cannot be read";
}

TEST(ReadWholeFile, OnlyARegularFileWithinTheCapIsReadAndEveryRefusalNamesIt) {
    namespace fs = std::filesystem;
    using oddfiles::Kind;
    const fs::path dir = fs::temp_directory_path() / ("orv-odd-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string name = (dir / "Shell00.GDT").string();
    struct Want {
        Kind kind;
        bool openError;      // EFOpenError; else EReadError
        const char* reason;  // nullptr: the system's own
    };
    const Want wants[] = {
        {Kind::Fifo, false, consts::SNotARegularFile},
        {Kind::Folder, false, consts::SIsAFolder},
        {Kind::DevZero, false, consts::SNotARegularFile},
        {Kind::Dangling, true, nullptr},
        {Kind::Looping, true, nullptr},
        {Kind::Socket, true, nullptr},
        {Kind::Unreadable, false, nullptr},
        {Kind::OverCap, false, consts::SFileTooLarge},
    };
    for (const oddfiles::Odd& odd : oddfiles::kAll) {
        SCOPED_TRACE(odd.what);
        // The search result is dereferenced directly, so each kind in oddfiles::kAll must have a
        // row in wants.
        const Want& want =
            *std::find_if(std::begin(wants), std::end(wants), [&](const Want& w) { return w.kind == odd.kind; });
        const oddfiles::Scoped scoped(odd.kind, name);
        auto expectRefused = [&](const char* how, auto read) {
            SCOPED_TRACE(how);
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const EFOpenError& e) {
                EXPECT_TRUE(want.openError) << e.Message();
                // Formatting with an empty reason gives the text to look for when the reason is
                // the system's own, so its wording is not tied down here.
                EXPECT_NE(e.Message().find(Format(consts::SFOpenErrorEx, name.c_str(), "")), std::string::npos)
                    << e.Message();
            } catch (const EReadError& e) {
                EXPECT_FALSE(want.openError) << e.Message();
                if (want.reason)
                    EXPECT_EQ(e.Message(), Format(consts::SFReadErrorEx, name.c_str(), want.reason));
                else
                    EXPECT_NE(e.Message().find(Format(consts::SFReadErrorEx, name.c_str(), "")), std::string::npos)
                        << e.Message();
            }
        };
        expectRefused("ReadWholeFile", [&] { ReadWholeFile(name); });
        // Opening alone does not read, nor does it mind the size.
        if (odd.kind != Kind::Unreadable) {
            if (odd.kind != Kind::OverCap)
                expectRefused("TFileStream", [&] { TFileStream f(name, FileMode::OpenRead); });
            // Unlike opening, the check does apply the size cap, so the file over it is expected
            // to be refused here as well.
            expectRefused("CheckPresentFileReadable", [&] { CheckPresentFileReadable(name); });
        }
        // Opening a FIFO for reading normally waits until someone opens it for writing, so a
        // refusal must also come without that wait.
        EXPECT_FALSE(scoped.Blocked()) << "waited for a writer";
    }
    // A good file reads, and nothing at the name is no concern of the check.
    std::ofstream(name, std::ios::binary) << "GIF89a";
    EXPECT_EQ(ReadWholeFile(name).size(), 6u);
    // Six bytes against a cap of 5, one more than allowed.
    EXPECT_THROW(ReadWholeFile(name, 5), EReadError);
    EXPECT_NO_THROW(CheckPresentFileReadable(name));
    fs::remove(name);
    // With the file gone the check passes, while the read below reports a failed open; callers
    // can't take a passed check as proof that the file exists.
    EXPECT_NO_THROW(CheckPresentFileReadable(name));
    EXPECT_THROW(ReadWholeFile(name), EFOpenError);
    fs::remove_all(dir);
}
