/*
 * Reads the whole screen of an X display into memory the X server shares with this process, and
 * counts how far two such frames differ. The constructor sets up one screen-sized image and its
 * segment, which each grab overwrites. A returned span is therefore a view that lasts until the
 * next grab or the end of the Screen, so a frame to be kept must be copied.
 */
#include "app/screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstdlib>

namespace dovrel::bench {
namespace {

// Leaves through exit(), so atexit handlers run but destructors of local objects don't.
[[noreturn]] void fail(const char* why) {
  std::fprintf(stderr, "bench: %s\n", why);
  std::exit(1);
}

}  // namespace

struct Screen::Impl {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
};

Screen::Screen(const std::string& display) : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.display = XOpenDisplay(display.c_str());
  if (s.display == nullptr) fail("cannot open the display");
  if (!XShmQueryExtension(s.display)) fail("the display has no shared-memory extension");
  const int screen = DefaultScreen(s.display);
  s.image =
      XShmCreateImage(s.display, DefaultVisual(s.display, screen),
                      static_cast<unsigned>(DefaultDepth(s.display, screen)), ZPixmap, nullptr,
                      &s.segment, static_cast<unsigned>(DisplayWidth(s.display, screen)),
                      static_cast<unsigned>(DisplayHeight(s.display, screen)));
  // grab() hands the pixels out as uint32_t, which holds only at 32 bits each.
  if (s.image == nullptr || s.image->bits_per_pixel != 32) fail("no 32-bit screen image");
  const size_t bytes = static_cast<size_t>(s.image->bytes_per_line) * s.image->height;
  s.segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s.segment.shmid < 0) fail("shmget failed");
  s.segment.shmaddr = s.image->data = static_cast<char*>(shmat(s.segment.shmid, nullptr, 0));
  s.segment.readOnly = False;
  if (!XShmAttach(s.display, &s.segment)) fail("XShmAttach failed");
  // Waits until the server has handled the attach, since attaching to a segment already marked for
  // removal is not portable.
  XSync(s.display, False);
  shmctl(s.segment.shmid, IPC_RMID, nullptr);  // gone once both sides detach
}

Screen::~Screen() {
  Impl& s = *impl_;
  XShmDetach(s.display, &s.segment);
  s.image->data = nullptr;  // the segment's, released below
  XDestroyImage(s.image);
  shmdt(s.segment.shmaddr);
  XCloseDisplay(s.display);
}

std::span<const uint32_t> Screen::grab() {
  Impl& s = *impl_;
  if (!XShmGetImage(s.display, DefaultRootWindow(s.display), s.image, 0, 0, AllPlanes)) {
    fail("XShmGetImage failed");
  }
  // Counts by row stride, padding included: 6400 bytes per line and 1000 rows give 1,600,000
  // pixels.
  const size_t pixels = static_cast<size_t>(s.image->bytes_per_line / 4) * s.image->height;
  return {reinterpret_cast<const uint32_t*>(s.image->data), pixels};
}

size_t differing_pixels(std::span<const uint32_t> a, std::span<const uint32_t> b) {
  // Surplus pixels count as different: sizes 10 and 7 start the count at 3.
  size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  // The mask ignores the top byte, so 0xFF102030 equals 0x00102030.
  for (size_t i = 0; i < n; ++i) count += ((a[i] ^ b[i]) & 0xFFFFFFu) != 0;
  return count;
}

}  // namespace dovrel::bench
