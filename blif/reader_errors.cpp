#include "blif/reader_errors.h"

#include <cstdlib>
#include <fstream>
#include <iostream>

void blif_abort(const std::string& message) {
  std::cerr << message << std::endl;
  std::exit(1);
}

void blif_warn(const std::string& message) { std::cerr << "warning: " << message << std::endl; }

std::string blif_place(const std::string& file_name, int line) {
  std::ifstream file(file_name);
  std::string text;
  for (int number = 1; number <= line; ++number)
    if (!std::getline(file, text)) return "line " + std::to_string(line) + ": end of file";
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return "line " + std::to_string(line) + ": " + text;
}
