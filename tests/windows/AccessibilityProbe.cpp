// Reads a running program's windows the way a screen reader does, from another process through
// Active Accessibility: for each top-level window named on the command line, the client area's
// role, name and focused object, then its children's roles and names, one a line:
//   window NAME role=N (TEXT) name=NAME focus=NAME
//   child role=N (TEXT) name=NAME
// Exits 1 if a window is missing or answers nothing.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A null text gives an empty string. The first call only measures, and with length -1 it counts
// the terminating null: for L"About" it returns 6, so the string gets 5 characters and the second
// call's null lands on the string's own terminator.
std::string Narrow(const wchar_t* text) {
  if (!text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  return narrow;
}

// The child id that means the object itself rather than one of its numbered simple elements.
VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// get_accName can succeed and still leave no string, so the pointer is tested as well. The BSTR
// belongs to the caller and is freed once its text is copied.
std::string Name(IAccessible* object, VARIANT child) {
  BSTR name = nullptr;
  if (FAILED(object->get_accName(child, &name)) || !name) return "(none)";
  const std::string text = Narrow(name);
  SysFreeString(name);
  return text;
}

// A role may also come back as a string; that is cleared and reported as "none". The number is
// printed beside the text because the system's role text depends on the language.
std::string Role(IAccessible* object, VARIANT child) {
  VARIANT role;
  VariantInit(&role);
  if (FAILED(object->get_accRole(child, &role)) || role.vt != VT_I4) {
    VariantClear(&role);
    return "none";
  }
  wchar_t text[128] = L"";
  GetRoleTextW(static_cast<DWORD>(role.lVal), text, 128);
  return std::to_string(role.lVal) + " (" + Narrow(text) + ")";
}

// The focus arrives as a child id, as an object of its own, or empty when nothing has it, which
// leaves "(none)".
std::string FocusName(IAccessible* object) {
  VARIANT focus;
  VariantInit(&focus);
  if (FAILED(object->get_accFocus(&focus))) return "(none)";
  std::string name = "(none)";
  if (focus.vt == VT_I4) {
    name = focus.lVal == CHILDID_SELF ? "(self)" : Name(object, focus);
  } else if (focus.vt == VT_DISPATCH && focus.pdispVal) {
    IAccessible* focused = nullptr;
    if (SUCCEEDED(focus.pdispVal->QueryInterface(__uuidof(IAccessible),
                                                 reinterpret_cast<void**>(&focused)))) {
      name = Name(focused, Self());
      focused->Release();
    }
  }
  // Drops the reference held in the variant; the one from QueryInterface was released separately.
  VariantClear(&focus);
  return name;
}

bool Describe(const char* name) {
  // UTF-16 never needs more units than UTF-8 has bytes, so this buffer suffices. The count
  // returned includes the null, which the resize cuts off: a two-byte "é" gets 3 units, converts
  // to 2 and keeps 1.
  std::wstring title(std::strlen(name) + 1, L'\0');
  title.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, name, -1, title.data(), static_cast<int>(title.size())) - 1));
  const HWND window = FindWindowW(nullptr, title.c_str());
  if (!window) {
    std::printf("window %s missing\n", name);
    return false;
  }
  IAccessible* client = nullptr;
  const HRESULT result =
      AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                 reinterpret_cast<void**>(&client));
  if (FAILED(result) || !client) {
    std::printf("window %s no-object 0x%08lx\n", name, static_cast<unsigned long>(result));
    return false;
  }
  std::printf("window %s role=%s name=%s focus=%s\n", name, Role(client, Self()).c_str(),
              Name(client, Self()).c_str(), FocusName(client).c_str());
  long count = 0;
  if (SUCCEEDED(client->get_accChildCount(&count)) && count > 0) {
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long got = 0;
    if (SUCCEEDED(AccessibleChildren(client, 0, count, children.data(), &got))) {
      for (long i = 0; i < got; ++i) {
        VARIANT& child = children[static_cast<std::size_t>(i)];
        IAccessible* object = nullptr;
        // A child with its own object is asked about itself; a simple element has only an id, so
        // the parent answers for it.
        if (child.vt == VT_DISPATCH && child.pdispVal &&
            SUCCEEDED(child.pdispVal->QueryInterface(__uuidof(IAccessible),
                                                     reinterpret_cast<void**>(&object)))) {
          std::printf("child role=%s name=%s\n", Role(object, Self()).c_str(),
                      Name(object, Self()).c_str());
          object->Release();
        } else if (child.vt == VT_I4) {
          std::printf("child role=%s name=%s\n", Role(client, child).c_str(),
                      Name(client, child).c_str());
        }
        VariantClear(&child);
      }
    }
  }
  client->Release();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: accessibility_probe WINDOW_TITLE...\n", stderr);
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  bool all = true;
  // Describe stands before && so that later windows are still printed after one fails.
  for (int i = 1; i < argc; ++i) all = Describe(argv[i]) && all;
  std::fflush(stdout);
  CoUninitialize();
  return all ? 0 : 1;
}
