#include "util/formspp.h"

#include "util/Stringpp.h"
#include "util/message_box.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace {

void write_to_standard_error(const char* text) {
  std::cerr << text << '\n';
  std::cerr.flush();
}

// Without a display named, the toolkit could not open one either: the text
// goes to standard error without loading it.
bool display_is_named() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && display[0] != '\0';
}

// The folder of the running program, from the kernel rather than argv[0],
// with its final slash; empty when unknown.
std::string executable_folder() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || length == static_cast<ssize_t>(sizeof path)) return "";
  std::string folder(path, static_cast<std::size_t>(length));
  return folder.substr(0, folder.rfind('/') + 1);
}

// The box library is looked for only relative to the program (beside it, as
// in the build tree, then in the private folder of an installed layout),
// never in the current folder or in a path that an environment variable
// sets, which could load foreign code.
netfold_message_box_entry load_message_box() {
  const std::string folder = executable_folder();
  if (folder.empty()) return nullptr;
  const std::string places[] = {folder + NETFOLD_MESSAGE_BOX_FILE,
                                folder + NETFOLD_MESSAGE_BOX_INSTALLED + "/" + NETFOLD_MESSAGE_BOX_FILE};
  for (const std::string& place : places) {
    // Never closed: the toolkit keeps its state until the process ends.
    void* library = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) continue;
    void* entry = dlsym(library, "netfold_show_message_box");
    if (entry != nullptr) return reinterpret_cast<netfold_message_box_entry>(entry);
  }
  return nullptr;
}

// Loaded on the first message that could be shown, then kept.
bool show_in_box(const char* text) {
  static const netfold_message_box_entry show = load_message_box();
  return show != nullptr && show(text) != 0;
}

}  // namespace

void fl_show_Smessages(const std::string& text) {
  std::unique_ptr<char[]> converted(Stoa(text));
  if (display_is_named() && show_in_box(converted.get())) return;
  write_to_standard_error(converted.get());
}
