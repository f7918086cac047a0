#pragma once
#include <any>
#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TFiler;
class TReader;
class TWriter;
class TComponent;

// Root of the class tree. ClassName is the exact class name ("TBitmap"), as some rules test it.
class TObject {
public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

// An event: a bound handler plus, when it came from a stored layout, the handler's name
// (so the layout writer can write the binding back).
template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
public:
    using Signature = R(A...);
    TEvent() = default;
    TEvent(std::function<R(A...)> fn, std::string name = {}) : fn_(std::move(fn)), name_(std::move(name)) {}
    explicit operator bool() const { return static_cast<bool>(fn_); }
    R operator()(A... args) const { return fn_(std::forward<A>(args)...); }
    const std::string& HandlerName() const { return name_; }

private:
    std::function<R(A...)> fn_;
    std::string name_;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// Handlers a root component (a form) offers to its stored layout, by name.
class TMethodTable {
public:
    template <class Sig>
    void Add(const std::string& name, std::function<Sig> fn) {
        methods_[name] = std::move(fn);
    }
    // Empty when the name is unknown or the handler has another signature.
    template <class Sig>
    TEvent<Sig> Find(const std::string& name) const {
        auto it = methods_.find(name);
        if (it == methods_.end()) return {};
        if (auto* fn = std::any_cast<std::function<Sig>>(&it->second)) return TEvent<Sig>(*fn, name);
        return {};
    }
    bool Contains(const std::string& name) const { return methods_.count(name) != 0; }

private:
    std::map<std::string, std::any> methods_;
};

// Something that can be copied through Assign and stored in a layout.
class TPersistent : public TObject {
public:
    const char* ClassName() const override { return "TPersistent"; }
    // Copies source into this object; the default asks source->AssignTo(this).
    virtual void Assign(const TPersistent* source);
    // Declares binary properties (reader, writer, has-data flag) for the stored layout.
    virtual void DefineProperties(TFiler& filer);

protected:
    // Default: EConvertError "Cannot assign a X to a Y".
    virtual void AssignTo(TPersistent* dest) const;
};

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
};
using TComponentState = unsigned;

enum class TOperation { opInsert, opRemove };

// A named member of an owner tree. The owner owns its components and frees them, last created
// first, when it is destroyed. Construct owned components with Make(owner, ...); a component
// with no owner belongs to whoever holds its unique_ptr.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    const char* ClassName() const override { return "TComponent"; }

    template <class T, class... Args>
    static T* Make(TComponent& owner, Args&&... args) {
        auto p = std::make_unique<T>(&owner, std::forward<Args>(args)...);
        T* raw = p.get();
        owner.InsertComponent(std::move(p));
        return raw;
    }

    TComponent* Owner() const { return owner_; }
    const std::string& Name() const { return name_; }
    virtual void SetName(const std::string& name) { name_ = name; }

    TComponentState ComponentState() const { return state_; }
    bool Designing() const { return (state_ & csDesigning) != 0; }
    bool Loading() const { return (state_ & csLoading) != 0; }
    void SetDesigning(bool designing, bool children = true);

    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_[static_cast<std::size_t>(index)].get(); }
    // Owned component with this name (exact match), or nullptr.
    TComponent* FindComponent(std::string_view name) const;

    // Frees an owned component now (removes it from this owner first).
    void FreeComponent(TComponent* component);
    // Frees every owned component now, last created first (a destructor that needs its own
    // members while its components go calls this first).
    void DestroyComponents();

    // other is told through Notification(this, opRemove) when this component is destroyed.
    void FreeNotification(TComponent* other);
    void RemoveFreeNotification(TComponent* other);

    // Handlers this component offers to a stored layout it is the root of.
    TMethodTable& Methods() { return methods_; }
    const TMethodTable& Methods() const { return methods_; }

    // ---- stored layout hooks ----
    // Reads this component's properties and children; overridable around the usual reading.
    virtual void ReadState(TReader& reader);
    // Writes this component's properties and children.
    virtual void WriteState(TWriter& writer);
    // One "Name = value" of the layout. Returns false for an unknown name (the reader fails).
    // Overrides handle their own names and pass the rest to the base class.
    virtual bool ReadProperty(std::string_view name, TReader& reader);
    // Writes the properties that differ from their declared defaults, base class first.
    virtual void WriteProperties(TWriter& writer);
    // Called once every component of the tree has been read and references are resolved.
    virtual void Loaded();
    // Controls override these to nest children under their parent in the layout.
    virtual bool HasParent() const { return false; }
    virtual TComponent* GetParentComponent() const { return nullptr; }
    virtual void SetParentComponent(TComponent* /*parent*/) {}
    // Children written inside this component's block in a layout whose root is root.
    virtual void GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root);

    void SetComponentState(TComponentState set, TComponentState clear) { state_ = (state_ | set) & ~clear; }

protected:
    // Sent to the owner (which passes it on to everything it owns) and to subscribers.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    void InsertComponent(std::unique_ptr<TComponent> component);
    std::unique_ptr<TComponent> RemoveComponent(TComponent* component);

    TComponent* owner_ = nullptr;
    std::string name_;
    TComponentState state_ = 0;
    std::vector<std::unique_ptr<TComponent>> components_;
    std::vector<TComponent*> freeNotifies_;
    TMethodTable methods_;
};

}  // namespace platform
