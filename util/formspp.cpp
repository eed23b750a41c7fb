#include "util/formspp.h"

#include "util/Stringpp.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <iostream>
#include <memory>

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

void write_to_standard_error(const char* text) {
  std::cerr << text << '\n';
  std::cerr.flush();
}

}  // namespace

void fl_show_Smessages(const std::string& text) {
  std::unique_ptr<char[]> converted(Stoa(text));
  if (!open_display_for_toolkit()) {
    write_to_standard_error(converted.get());
    return;
  }
  fl_message("%s", converted.get());
}
