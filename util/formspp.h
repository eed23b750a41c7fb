#ifndef NETFOLD_UTIL_FORMSPP_H
#define NETFOLD_UTIL_FORMSPP_H

#include <string>

/// Shows `text` verbatim in a modal information box and returns once the user
/// has closed it. Without a display the text and a line feed go to standard
/// error instead, and the call returns at once.
void fl_show_Smessages(const std::string& text);

#endif
