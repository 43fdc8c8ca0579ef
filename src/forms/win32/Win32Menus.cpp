#include "Win32Menus.h"

#include "forms/ImgList.h"
#include "forms/Menus.h"

#include <commctrl.h>

#include <vector>

namespace forms::win32 {

namespace {

struct MenuDeleter {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using MenuHandle = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDeleter>;

struct ImageListDeleter {
  void operator()(HIMAGELIST list) const { ImageList_Destroy(list); }
};
using ImageListHandle = std::unique_ptr<std::remove_pointer_t<HIMAGELIST>, ImageListDeleter>;

// Between an entry's picture and its caption: a quarter of the picture's width, 4 px at 16 px.
constexpr int kImageGapDivisor = 4;

bool RunningOnWine() {
  static const bool wine =
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return wine;
}

// The image list of the form's definition at one of its rendered sizes: each picture from the
// program's resources, its background colour masked out. A missing picture keeps its place as a
// fully masked one.
ImageListHandle BuildImageList(const TImageList& list, int size) {
  ImageListHandle images(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, list.Count(), 0));
  if (!images) return images;
  const COLORREF background = ToColorRef(list.BkColor);
  for (int index = 0; index < list.Count(); ++index) {
    BitmapHandle picture(
        static_cast<HBITMAP>(LoadImageW(Instance(), Widen(list.ResourceName(index, size)).c_str(),
                                        IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    if (!picture) {
      const HDC screen = GetDC(nullptr);
      picture.reset(CreateCompatibleBitmap(screen, size, size));
      ReleaseDC(nullptr, screen);
      const HDC dc = CreateCompatibleDC(nullptr);
      const HGDIOBJ previous = SelectObject(dc, picture.get());
      const RECT all{0, 0, size, size};
      SetDCBrushColor(dc, background);
      FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
      SelectObject(dc, previous);
      DeleteDC(dc);
    }
    ImageList_AddMasked(images.get(), picture.get(), background);
  }
  return images;
}

// The image list of the menu on screen: the menu asks its owner window to measure and draw each
// entry's image (HBMMENU_CALLBACK), and the owner passes the request on to MenuImageMessage.
HIMAGELIST gShownImages = nullptr;

class ShownImages {
 public:
  explicit ShownImages(HIMAGELIST images) : mPrevious(gShownImages) { gShownImages = images; }
  ~ShownImages() { gShownImages = mPrevious; }
  ShownImages(const ShownImages&) = delete;
  ShownImages& operator=(const ShownImages&) = delete;

 private:
  HIMAGELIST mPrevious;
};

}  // namespace

int ExecPopupMenu(TPopupMenu& menu, POINT screenPos, HWND owner, int dpi) {
  const MenuHandle popup(CreatePopupMenu());
  if (!popup) return -1;
  const ImageListHandle images =
      menu.Images ? BuildImageList(*menu.Images, menu.Images->SizeFor(dpi)) : ImageListHandle();
  const ShownImages shown(images.get());
  const std::vector<std::string> captions = menu.DisplayCaptions();
  for (std::size_t i = 0; i < menu.Items.size(); ++i) {
    const TMenuItem& item = *menu.Items[i];
    const UINT position = static_cast<UINT>(i);
    MENUITEMINFOW entry{};
    entry.cbSize = sizeof(entry);
    if (item.IsLine()) {
      entry.fMask = MIIM_FTYPE;
      entry.fType = MFT_SEPARATOR;
      InsertMenuItemW(popup.get(), position, TRUE, &entry);
      continue;
    }
    std::wstring caption = Widen(captions[i]);  // "&" marks the access letter
    entry.fMask = MIIM_ID | MIIM_STRING;
    entry.wID = position + 1;  // 0 means nothing was chosen
    entry.dwTypeData = caption.data();
    if (images && item.ImageIndex >= 0 && item.ImageIndex < ImageList_GetImageCount(images.get())) {
      entry.fMask |= MIIM_BITMAP | MIIM_DATA;
      entry.hbmpItem = HBMMENU_CALLBACK;
      entry.dwItemData = static_cast<ULONG_PTR>(item.ImageIndex);
    }
    InsertMenuItemW(popup.get(), position, TRUE, &entry);
  }
  // The owner must be the foreground window, or the menu does not close when the user clicks
  // elsewhere; the posted message lets it close at once when the choice is made by keyboard.
  SetForegroundWindow(owner);
  const int chosen =
      static_cast<int>(TrackPopupMenu(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY,
                                      screenPos.x, screenPos.y, 0, owner, nullptr));
  PostMessageW(owner, WM_NULL, 0, 0);
  if (RunningOnWine()) {
    // Wine confines the pointer to a window that covers the whole screen; the pointer grab a
    // menu takes replaces that confinement, and when the menu closes Wine neither restores nor
    // drops it: clicks then reach no window at all. Handing the activation to the desktop and
    // back makes Wine set the confinement up afresh.
    SetForegroundWindow(GetDesktopWindow());
    SetForegroundWindow(owner);
  }
  return chosen > 0 ? chosen - 1 : -1;
}

bool MenuImageMessage(UINT message, LPARAM lParam) {
  if (!gShownImages) return false;
  int width = 0;
  int height = 0;
  ImageList_GetIconSize(gShownImages, &width, &height);
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (measure->CtlType != ODT_MENU) return false;
    measure->itemWidth = static_cast<UINT>(width + width / kImageGapDivisor);
    measure->itemHeight = static_cast<UINT>(height);
    return true;
  }
  if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (draw->CtlType != ODT_MENU) return false;
    const RECT& area = draw->rcItem;
    ImageList_Draw(gShownImages, static_cast<int>(draw->itemData), draw->hDC, area.left,
                   area.top + (area.bottom - area.top - height) / 2, ILD_TRANSPARENT);
    return true;
  }
  return false;
}

}  // namespace forms::win32
