/*
 * Keeps owners and their lists in step: construction links a component to its owner, destruction
 * frees its own components and then unlinks it.
 */
#include "Classes.h"

#include <algorithm>

namespace forms {

TComponent::TComponent(TComponent* AOwner) : mOwner(AOwner) {
  if (mOwner) mOwner->mComponents.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (mOwner) std::erase(mOwner->mComponents, this);
}

void TComponent::DestroyComponents() {
  while (!mComponents.empty()) delete mComponents.back();  // each one unlinks itself
}

}  // namespace forms
