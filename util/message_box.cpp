// The FLTK message box, built as a shared object of its own that netfold
// loads only when a display is named: a run without one then never maps the
// toolkit and the X11 libraries it pulls in.

#include "util/message_box.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

namespace {

// FLTK ends the process when it cannot reach the display. Opening the
// connection here first lets a machine without a display fall back to
// standard error instead.
bool open_display_for_toolkit() {
  if (fl_display != nullptr) return true;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  fl_open_display(display);
  return true;
}

}  // namespace

extern "C" int netfold_show_message_box(const char* text) {
  if (!open_display_for_toolkit()) return 0;
  fl_message("%s", text);
  return 1;
}
