// Ownership of components, the same on every platform.
#include "Forms.h"

#include <algorithm>

namespace platform {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner) FOwner->Insert(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) FOwner->Remove(this);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* child = FComponents.back();
    FComponents.pop_back();
    // With its owner cleared, the child's destructor skips Remove; the loop rereads the list each
    // turn, so children that vanish or arrive meanwhile are handled.
    child->FOwner = nullptr;
    FreeComponent(child);
  }
}

void TComponent::Insert(TComponent* child) { FComponents.push_back(child); }

void TComponent::Remove(TComponent* child) {
  FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), child), FComponents.end());
}

void FreeComponent(TComponent* component) {
  if (!component) return;
  // Must precede delete: once ~TComponent runs, a virtual call no longer reaches a derived class's
  // override.
  component->BeforeDestruction();
  delete component;
}

}  // namespace platform
