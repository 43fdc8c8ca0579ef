// What assistive technology hears of a form on Win32. The system presents a form's window, a
// plain top-level window, as a client area (ROLE_SYSTEM_CLIENT); a screen reader then names it
// and its focused control and reads nothing else. A dialog's client area answers as a dialog, as
// the system's own dialogs do; everything else about it is the system's standard object.
//
// Dynamic Annotation (IAccPropServices::SetHwndProp) would say the same in fewer lines, but Wine
// does not implement it, and nothing could then check it; this answer works on both.
#include "Win32Common.h"
#include "forms/Forms.h"

#include <oleacc.h>

namespace forms::win32 {

namespace {

// COM interfaces have no virtual destructor: an object frees itself in its last Release, never
// through a pointer to its interface.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The system's object for the client area, with the role of a dialog. Interfaces are named by
// __uuidof: mingw-w64's oleacc import library exports IID_IAccessible as a function thunk.
class DialogClient final : public IAccessible {
 public:
  explicit DialogClient(IAccessible* standard) : mStandard(standard) { mStandard->AddRef(); }
  DialogClient(const DialogClient&) = delete;
  DialogClient& operator=(const DialogClient&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&mReferences); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&mReferences);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (child.vt != VT_I4 || child.lVal != CHILDID_SELF) return mStandard->get_accRole(child, role);
    if (!role) return E_POINTER;
    role->vt = VT_I4;
    role->lVal = ROLE_SYSTEM_DIALOG;
    return S_OK;
  }

  // Everything else is the standard object's answer.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return mStandard->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return mStandard->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return mStandard->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                   UINT* badArgument) override {
    return mStandard->Invoke(id, iid, locale, flags, parameters, result, exception, badArgument);
  }
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return mStandard->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    return mStandard->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return mStandard->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    return mStandard->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return mStandard->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    return mStandard->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return mStandard->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return mStandard->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return mStandard->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return mStandard->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return mStandard->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return mStandard->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return mStandard->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return mStandard->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    return mStandard->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    return mStandard->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
    return mStandard->accHitTest(x, y, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return mStandard->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return mStandard->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return mStandard->put_accValue(child, value);
  }

 private:
  ~DialogClient() { mStandard->Release(); }

  LONG mReferences = 1;
  IAccessible* mStandard;
};

#pragma GCC diagnostic pop

// The object goes to the asking process through COM, which the window's thread then needs. It
// starts with the first question, so a program nobody asks never loads it, and ends with the
// program.
bool ComReady() {
  struct Apartment {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~Apartment() {
      if (SUCCEEDED(result)) CoUninitialize();
    }
  };
  static const Apartment apartment;
  return SUCCEEDED(apartment.result) || apartment.result == RPC_E_CHANGED_MODE;
}

}  // namespace

std::optional<LRESULT> AnswerGetObject(const TForm& form, HWND window, WPARAM wParam,
                                       LPARAM lParam) {
  if (form.Kind() != TFormKind::Dialog ||
      static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !ComReady())
    return std::nullopt;
  IAccessible* standard = nullptr;
  if (FAILED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                       reinterpret_cast<void**>(&standard))))
    return std::nullopt;
  auto* client = new DialogClient(standard);  // COM counted: the last Release frees it
  standard->Release();
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, client);
  client->Release();
  if (result < 0) return std::nullopt;  // a COM error code
  return result;
}

}  // namespace forms::win32
