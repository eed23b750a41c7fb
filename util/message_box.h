#ifndef NETFOLD_UTIL_MESSAGE_BOX_H
#define NETFOLD_UTIL_MESSAGE_BOX_H

// The entry point of the message box library, which formspp.cpp loads at run
// time. C linkage keeps its name plain for dlsym.

extern "C" {

/// Shows `text` verbatim in a modal information box and returns 1 once the
/// user has closed it; returns 0 at once, showing nothing, when the display
/// cannot be reached.
int netfold_show_message_box(const char* text);

/// The type of netfold_show_message_box, as dlsym finds it.
typedef int (*netfold_message_box_entry)(const char* text);
}

#endif
