// The ownership model: every component has an owner that frees it, in reverse order of creation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Types.h"

namespace forms {

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;

class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;

  TComponent* Owner() const { return mOwner; }
  const std::vector<TComponent*>& Components() const { return mComponents; }
  std::string Name;

  // Frees every owned component, newest first.
  void DestroyComponents();

 private:
  TComponent* mOwner = nullptr;
  std::vector<TComponent*> mComponents;
};

}  // namespace forms
