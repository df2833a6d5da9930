// Loads the power library by name with the default search order, as a
// program that takes no care would: beside the planted DLL, it shows
// whether this system prefers a DLL in the program's folder.

#include <windows.h>

int main() {
  return LoadLibraryA("POWRPROF.dll") != nullptr ? 0 : 1;
}
