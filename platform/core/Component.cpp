/*
 * Implements an ownership tree whose members announce their end, plus the default copying and
 * layout hooks. Owners hold components by unique_ptr; free-notification links are raw pointers
 * kept on both sides, so whichever end dies first clears the other's list. Removal news starts in
 * a component's destructor, reaches its subscribers, then its owner, which passes it down through
 * what it still owns.
 */
#include "platform/core/Component.h"

#include <algorithm>

#include "platform/core/Consts.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Streaming.h"

namespace platform {

// The source does the copying through AssignTo; a null source on a plain TComponent gives "Cannot
// assign a nil to a TComponent".
void TPersistent::Assign(const TPersistent* source) {
    if (source) {
        source->AssignTo(this);
        return;
    }
    throw EConvertError(Format(consts::SAssignError, "nil", ClassName()));
}

void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertError(Format(consts::SAssignError, ClassName(), dest ? dest->ClassName() : "nil"));
}

void TPersistent::DefineProperties(TFiler& /*filer*/) {}

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_ && owner_->Designing()) state_ |= csDesigning;
}

TComponent::~TComponent() {
    state_ |= csDestroying;
    // Subscribers drop their links to us before anything else goes.
    for (TComponent* other : std::vector<TComponent*>(freeNotifies_)) {
        // This also erases the entry from our own list, hence the loop over a copy.
        other->RemoveFreeNotification(this);
        other->Notification(this, TOperation::opRemove);
    }
    freeNotifies_.clear();
    // Owned components go last-created first.
    while (!components_.empty()) {
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        last.reset();
    }
    // An owner that is itself being destroyed is not told. Receivers get a pointer whose derived
    // part is already gone.
    if (owner_ && !(owner_->state_ & csDestroying)) owner_->Notification(this, TOperation::opRemove);
}

void TComponent::SetDesigning(bool designing, bool children) {
    if (designing)
        state_ |= csDesigning;
    else
        state_ &= ~csDesigning;
    if (children)
        for (auto& c : components_) c->SetDesigning(designing, true);
}

TComponent* TComponent::FindComponent(std::string_view name) const {
    // Unnamed components have an empty name, so an empty search would otherwise return the first
    // of them.
    if (name.empty()) return nullptr;
    for (const auto& c : components_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
    assert(component && component->owner_ == this);
    TComponent* raw = component.get();
    components_.push_back(std::move(component));
    Notification(raw, TOperation::opInsert);
}

// The returned component keeps its owner_ link, so destroying it still notifies this owner;
// FreeComponent relies on that.
std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent* component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [component](const auto& p) { return p.get() == component; });
    assert(it != components_.end());
    std::unique_ptr<TComponent> out = std::move(*it);
    components_.erase(it);
    return out;
}

void TComponent::FreeComponent(TComponent* component) {
    if (!component) return;
    std::unique_ptr<TComponent> dying = RemoveComponent(component);
    dying.reset();  // its destructor notifies us (the owner) and subscribers
}

void TComponent::DestroyComponents() {
    while (!components_.empty()) {
        // This call doesn't set csDestroying, so, unlike in the destructor, each dying component
        // still notifies this owner and the remaining siblings.
        std::unique_ptr<TComponent> last = std::move(components_.back());
        components_.pop_back();
        last.reset();
    }
}

void TComponent::FreeNotification(TComponent* other) {
    if (!other || other == this) return;
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), other) == freeNotifies_.end()) {
        freeNotifies_.push_back(other);
        // The entry is stored before this call, so the call back finds it and the mutual recursion
        // stops.
        other->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* other) {
    auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), other);
    if (it == freeNotifies_.end()) return;
    freeNotifies_.erase(it);
    other->RemoveFreeNotification(this);
}

// Overrides must call this version, or links to a removed component stay and owned components hear
// nothing.
void TComponent::Notification(TComponent* component, TOperation operation) {
    if (operation == TOperation::opRemove) RemoveFreeNotification(component);
    for (auto& c : components_)
        if (c.get() != component) c->Notification(component, operation);
}

void TComponent::ReadState(TReader& reader) { reader.ReadData(*this); }

void TComponent::WriteState(TWriter& writer) { writer.WriteData(*this); }

bool TComponent::ReadProperty(std::string_view name, TReader& reader) {
    if (name == "Name") {
        SetName(reader.ReadIdent());
        return true;
    }
    return false;
}

void TComponent::WriteProperties(TWriter& /*writer*/) {}

void TComponent::Loaded() { state_ &= ~csLoading; }

// Only the root lists children here; a component with a parent is left for that parent to list.
void TComponent::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root) {
    if (root != this) return;
    for (auto& c : components_)
        if (!c->HasParent()) proc(c.get());
}

}  // namespace platform
