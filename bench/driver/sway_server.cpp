/*
 * Starts a headless sway in a folder of its own, waits for its socket, and connects to it as a
 * Wayland client that copies the output and drives a virtual pointer. Pixel and WholeIs both go
 * through Connection::Read, which requests a copy, dispatches events until it is ready or has
 * failed, and hands over the pixels one by one. Start runs in the constructor because the other
 * calls need the socket path and the connection it sets. End takes everything down, from the
 * destructor or when Start throws.
 */
#include "sway_server.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <tuple>

#include <wayland-client.h>

#include "fail.h"
#include "processes.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace bench {

namespace {

using namespace std::chrono_literals;

// The user sway runs as when the driver is root.
constexpr uid_t kSessionUser = 65534;

// The virtual pointer's requests carry a 32-bit time in milliseconds. The cast drops the higher
// bits, so the value wraps about every 49.7 days.
std::uint32_t NowMs() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

}  // namespace

// The driver's own client of the compositor.
struct SwayServer::Connection {
  // One piece of shared memory seen from both sides: the wl_buffer names it to sway, while `data`
  // is the driver's own mapping, whose length munmap needs again.
  struct Buffer {
    wl_buffer* buffer = nullptr;
    void* data = nullptr;
    std::size_t bytes = 0;
  };
  // The state of one copy. It lives on the stack of Read and the listener callbacks fill it in
  // through their data pointer, so it must stay in place while events for its frame can still
  // arrive.
  struct Capture {
    Connection* connection = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    std::uint32_t format = 0;
    int width = 0;
    int height = 0;
    int stride = 0;
    // Points into `buffers`. A std::map does not move its elements on insertion, so the pointer
    // holds when another size is added.
    const Buffer* buffer = nullptr;
    bool done = false;
    bool failed = false;
  };

  // These stay null until Connect or Global sets them; Connect and the destructor rely on that to
  // tell what is there.
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  wl_output* output = nullptr;
  wl_seat* seat = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  zwlr_virtual_pointer_manager_v1* pointers = nullptr;
  zwlr_virtual_pointer_v1* pointer = nullptr;
  // Made once for each size a capture asks for: a pixel and the whole output.
  std::map<std::tuple<std::uint32_t, int, int, int>, Buffer> buffers;

  // The objects belong to the display, so they go before it is disconnected. The null checks let
  // this run after a Connect that stopped half way.
  ~Connection() {
    for (auto& [key, b] : buffers) {
      wl_buffer_destroy(b.buffer);
      munmap(b.data, b.bytes);
    }
    if (pointer) zwlr_virtual_pointer_v1_destroy(pointer);
    if (pointers) zwlr_virtual_pointer_manager_v1_destroy(pointers);
    if (screencopy) zwlr_screencopy_manager_v1_destroy(screencopy);
    if (seat) wl_seat_destroy(seat);
    if (output) wl_output_destroy(output);
    if (shm) wl_shm_destroy(shm);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
  }

  // Runs for each global that sway announces, during the round trips of Connect. For shm, output
  // and seat the first one announced is kept.
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t /*version*/) {
    auto& c = *static_cast<Connection*>(data);
    // Binding at version 1 keeps to the four screencopy events that Read's listener fills in.
    // Later versions add more events, whose handlers would be null there, and change when the copy
    // may be requested.
    const auto bind = [&](const wl_interface* wanted) {
      return wl_registry_bind(registry, name, wanted, 1);
    };
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && !c.shm)
      c.shm = static_cast<wl_shm*>(bind(&wl_shm_interface));
    else if (std::strcmp(interface, wl_output_interface.name) == 0 && !c.output)
      c.output = static_cast<wl_output*>(bind(&wl_output_interface));
    else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !c.seat)
      c.seat = static_cast<wl_seat*>(bind(&wl_seat_interface));
    else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0)
      c.screencopy =
          static_cast<zwlr_screencopy_manager_v1*>(bind(&zwlr_screencopy_manager_v1_interface));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
      c.pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
          bind(&zwlr_virtual_pointer_manager_v1_interface));
  }
  // Nothing is done on removal, but libwayland needs a function here, as it cannot dispatch an
  // event to a null handler.
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

  void Connect(const std::string& socket) {
    display = wl_display_connect(socket.c_str());
    if (!display) Fail("cannot connect to sway at " + socket);
    registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {Global, GlobalRemove};
    wl_registry_add_listener(registry, &listener, this);
    // Globals arrive as events. When this returns, Global has seen the ones sway announced, so a
    // pointer still null below means that sway lacks it.
    wl_display_roundtrip(display);
    if (!shm || !output || !seat || !screencopy || !pointers)
      Fail("sway offers no wl_shm, output, seat, screencopy or virtual pointer");
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(pointers, seat);
    // Waits until sway has handled the creation of the pointer, so that it exists before the first
    // motion is sent.
    wl_display_roundtrip(display);
  }

  // The key holds everything that shapes the memory, so polling the same area again reuses its
  // buffer and only the first capture of a size pays for the allocation.
  const Buffer& BufferFor(std::uint32_t format, int width, int height, int stride) {
    const auto key = std::make_tuple(format, width, height, stride);
    if (auto found = buffers.find(key); found != buffers.end()) return found->second;
    Buffer b;
    // The stride is the length of a row in bytes: 7680 by 1080 rows makes 8,294,400 bytes.
    b.bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    const int fd = memfd_create("bench-screencopy", MFD_CLOEXEC);
    // A new memfd is empty, and touching a mapping beyond its end would raise SIGBUS, so it gets
    // its length first.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(b.bytes)) != 0)
      Fail("cannot make a buffer for screencopy");
    // The mapping must be shared, or what sway writes would not show up here.
    b.data = mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (b.data == MAP_FAILED) Fail("cannot map a buffer for screencopy");
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(b.bytes));
    b.buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
    // The pool and the descriptor can go at once: the wl_buffer keeps the memory alive for sway,
    // and the mapping keeps it alive here.
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffers.emplace(key, b).first->second;
  }

  // The first event of a capture: sway says which format and size it will copy, and the buffer
  // sent back has to match. The sizes come from the event, not from what Read asked for.
  static void OnBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format,
                       std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    auto& capture = *static_cast<Capture*>(data);
    capture.format = format;
    capture.width = static_cast<int>(width);
    capture.height = static_cast<int>(height);
    capture.stride = static_cast<int>(stride);
    capture.buffer =
        &capture.connection->BufferFor(format, capture.width, capture.height, capture.stride);
    // This only requests the copy. The memory is not filled until OnReady has run.
    zwlr_screencopy_frame_v1_copy(frame, capture.buffer->buffer);
  }
  static void OnFlags(void*, zwlr_screencopy_frame_v1*, std::uint32_t) {}
  static void OnReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                      std::uint32_t) {
    static_cast<Capture*>(data)->done = true;
  }
  // Sets `done` as well, since the loop in Read waits for that alone and would otherwise not end.
  static void OnFailed(void* data, zwlr_screencopy_frame_v1*) {
    auto& capture = *static_cast<Capture*>(data);
    capture.done = capture.failed = true;
  }

  // Calls `each` with every pixel of the area as it shows on the output, and where it is, until
  // it returns false.
  template <typename Each>
  void Read(int x, int y, int width, int height, Each each) {
    Capture capture;
    capture.connection = this;
    capture.frame = zwlr_screencopy_manager_v1_capture_output_region(screencopy, 0, output, x, y,
                                                                     width, height);
    static const zwlr_screencopy_frame_v1_listener listener = {OnBuffer, OnFlags, OnReady,
                                                               OnFailed};
    zwlr_screencopy_frame_v1_add_listener(capture.frame, &listener, &capture);
    // Each dispatch first sends what is queued, including the copy request made in OnBuffer, then
    // blocks for events and runs their callbacks on this thread.
    while (!capture.done)
      if (wl_display_dispatch(display) < 0) Fail("lost the connection to sway");
    zwlr_screencopy_frame_v1_destroy(capture.frame);
    if (capture.failed || !capture.buffer) Fail("sway did not copy its output");
    // These two formats hold red in the low byte: 0x00FF0000 is red in XRGB8888 but blue in
    // XBGR8888. Alpha is ignored in both orders.
    const bool bgr =
        capture.format == WL_SHM_FORMAT_XBGR8888 || capture.format == WL_SHM_FORMAT_ABGR8888;
    if (!bgr && capture.format != WL_SHM_FORMAT_XRGB8888 &&
        capture.format != WL_SHM_FORMAT_ARGB8888)
      Fail("sway copies its output in a format the driver does not read");
    const auto* bytes = static_cast<const unsigned char*>(capture.buffer->data);
    for (int row = 0; row < capture.height; ++row) {
      // The row offset is counted in bytes, as the stride may be larger than four bytes times the
      // width.
      const auto* line = reinterpret_cast<const std::uint32_t*>(bytes + row * capture.stride);
      for (int column = 0; column < capture.width; ++column) {
        const std::uint32_t p = line[column];
        const int high = static_cast<int>((p >> 16) & 0xff), low = static_cast<int>(p & 0xff);
        if (!each(x + column, y + row,
                  xscreen::Rgb{bgr ? low : high, static_cast<int>((p >> 8) & 0xff),
                               bgr ? high : low}))
          return;
      }
    }
  }
};

// The destructor does not run for an object whose constructor throws, so processes already started
// have to be stopped here.
SwayServer::SwayServer(int width, int height, const std::string& dir)
    : mWidth(width), mHeight(height) {
  try {
    Start(dir);
  } catch (...) {
    End();
    throw;
  }
}

SwayServer::~SwayServer() { End(); }

// Copes with any half-started state: a null connection and pids of -1 are passed over. Sway goes
// last, after the connection and the keyboard that are its clients.
void SwayServer::End() {
  mWayland.reset();
  if (mKeyboard > 0) Stop(mKeyboard);
  if (mSway > 0) Stop(mSway);
  mKeyboard = mSway = -1;
}

void SwayServer::Start(const std::string& dir) {
  // Gives each server of this process its own folder and logs under the same `dir`: sway1, sway2
  // and so on.
  static int serial = 0;
  const std::string tag = std::to_string(++serial);
  namespace fs = std::filesystem;
  const bool root = geteuid() == 0;
  // sway's user must reach its folder through the driver's.
  chmod(dir.c_str(), 0711);
  const std::string home = dir + "/sway" + tag;
  const std::string runtime = home + "/runtime";
  fs::create_directories(runtime);
  chmod(home.c_str(), 0755);
  // The runtime folder is for its owner alone, so as root it is handed to sway's user. The home
  // folder stays the driver's and is only opened for reading.
  chmod(runtime.c_str(), 0700);
  if (root && chown(runtime.c_str(), kSessionUser, kSessionUser) != 0)
    Fail("cannot hand " + runtime + " to sway's user");
  const std::string config = home + "/config";
  {
    // The end of the block closes the stream, so the whole config is on file before sway starts to
    // read it.
    std::ofstream out(config);
    // No wallpaper client: the output shows sway's own background, and nothing else runs.
    out << "xwayland disable\nfocus_follows_mouse no\nswaybg_command -\n"
        << "output HEADLESS-1 mode " << mWidth << "x" << mHeight << " position 0 0\n";
  }
  chmod(config.c_str(), 0644);

  // As root the command is setpriv, its options and then env; otherwise it begins at env. Either
  // way env sets the variables for sway alone and leaves the driver's untouched.
  std::vector<std::string> argv;
  if (root)
    argv = {"setpriv", "--reuid=" + std::to_string(kSessionUser),
            "--regid=" + std::to_string(kSessionUser), "--clear-groups", "--"};
  for (const std::string& arg :
       {std::string("env"), "HOME=" + home, "XDG_RUNTIME_DIR=" + runtime,
        std::string("WLR_BACKENDS=headless"), std::string("WLR_RENDERER=pixman"),
        std::string("WLR_LIBINPUT_NO_DEVICES=1"), std::string("sway"), std::string("-c"), config})
    argv.push_back(arg);
  mLogDir = dir;
  mSway = Spawn(argv, std::vector<std::string>{}, dir + "/sway" + tag + ".log");

  const Clock::time_point deadline = Clock::now() + 10s;
  while (mSocket.empty()) {
    std::error_code error;
    // With an error code, a folder that cannot be opened gives an empty loop and another try, not
    // an exception.
    for (const auto& entry : fs::directory_iterator(runtime, error)) {
      const std::string name = entry.path().filename().string();
      // Beside a socket such as wayland-1 lies its lock file, wayland-1.lock; the test for a dot
      // leaves that out.
      if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
        mSocket = entry.path().string();
    }
    if (!mSocket.empty()) break;
    // A sway that has already exited fails here at once instead of using up the 10 s.
    if (!Alive(mSway) || Clock::now() > deadline) Fail("sway did not start");
    std::this_thread::sleep_for(10ms);
  }
  // Stored in the member before connecting, so that End also frees it when Connect throws.
  mWayland = std::make_unique<Connection>();
  mWayland->Connect(mSocket);
  MovePointer();
  // This wtype presses nothing: it sleeps for 2,000,000,000 ms, about 23 days, and holds its
  // virtual keyboard until End stops it.
  mKeyboard =
      Spawn({"wtype", "-s", "2000000000"}, ClientEnvironment(), dir + "/wtype" + tag + ".log");
  // The output's first frame, and the buffers of the captures, before anything is timed.
  WholeIs({0, 0, 0});
  // Both answers are dropped. The copy is complete before the first pixel is compared, so even an
  // early mismatch has made the buffer.
  Pixel(Corner());
}

// Holds only once Start has found the socket. Being an absolute path, it needs no XDG_RUNTIME_DIR
// on the client's side.
std::vector<std::string> SwayServer::ClientEnvironment() const {
  return {"WAYLAND_DISPLAY=" + mSocket, "QT_QPA_PLATFORM=wayland"};
}

xscreen::Rgb SwayServer::Pixel(xscreen::Point at) {
  xscreen::Rgb colour;
  mWayland->Read(at.x, at.y, 1, 1, [&](int, int, xscreen::Rgb p) {
    colour = p;
    return false;
  });
  return colour;
}

// The callback both stores and returns the result, so Read stops at the first pixel that has
// another colour and lies in neither of the areas left out.
bool SwayServer::WholeIs(xscreen::Rgb colour, bool spareMiddle) {
  bool all = true;
  // sway draws the cursor into every copy, overlay or not: the square under it is left out.
  const auto underCursor = [this](int x, int y) {
    // On a 1920x1080 output the pointer rests at 480,270, which leaves out x 472 to 543 and y 262
    // to 333.
    return x >= mPointer.x - 8 && x < mPointer.x + 64 && y >= mPointer.y - 8 && y < mPointer.y + 64;
  };
  // On 1920x1080 this spares x 480 to 1439 and y 270 to 809.
  const auto inMiddle = [this, spareMiddle](int x, int y) {
    return spareMiddle && x >= mWidth / 4 && x < mWidth * 3 / 4 && y >= mHeight / 4 &&
           y < mHeight * 3 / 4;
  };
  mWayland->Read(0, 0, mWidth, mHeight, [&](int x, int y, xscreen::Rgb p) {
    return all = p == colour || underCursor(x, y) || inMiddle(x, y);
  });
  return all;
}

// The position is sent relative to an extent; giving the output's size as the extent lets mPointer
// be in pixels. The flush is needed because nothing here waits for events, which would send the
// queue.
void SwayServer::MovePointer() {
  zwlr_virtual_pointer_v1_motion_absolute(
      mWayland->pointer, NowMs(), static_cast<std::uint32_t>(mPointer.x),
      static_cast<std::uint32_t>(mPointer.y), static_cast<std::uint32_t>(mWidth),
      static_cast<std::uint32_t>(mHeight));
  zwlr_virtual_pointer_v1_frame(mWayland->pointer);
  wl_display_flush(mWayland->display);
}

// Press and release go in separate frames, so a client sees two steps. It returns once the
// requests are sent, without waiting for sway to act on them, so a caller has to watch the output
// for the effect.
void SwayServer::Click() {
  zwlr_virtual_pointer_v1* pointer = mWayland->pointer;
  MovePointer();
  zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
  zwlr_virtual_pointer_v1_frame(pointer);
  zwlr_virtual_pointer_v1_button(pointer, NowMs(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
  zwlr_virtual_pointer_v1_frame(pointer);
  wl_display_flush(mWayland->display);
}

// Starts a fresh wtype for each key, beside the sleeping one in mKeyboard, and reaps it before
// returning.
void SwayServer::Key(const std::string& name) {
  const pid_t wtype = Spawn({"wtype", "-k", name}, ClientEnvironment(), mLogDir + "/wtype.log");
  Reap(wtype);
}

}  // namespace bench
