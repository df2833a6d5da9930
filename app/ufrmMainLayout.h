#pragma once
// The main window's stored layout, embedded at build time from
// ufrmMain.layout as text and in its binary form (framework/LayoutBinary.h,
// made by tools/layoutc), and its pictures at other scales than 100 %, from
// resources/scaled/pictures.qpv (drawn by tools/picturegen).

#include <string_view>

std::string_view MainWindowLayout();
std::string_view MainWindowCompiledLayout();
std::string_view MainWindowPictureVariants();
