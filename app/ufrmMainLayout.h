#pragma once
// The main window's stored layout, embedded at build time from
// ufrmMain.layout.

#include <string_view>

std::string_view MainWindowLayout();
