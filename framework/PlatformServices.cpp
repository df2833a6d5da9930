#include "framework/PlatformServices.h"

PlatformServices& Platform() {
  static PlatformServices services;
  return services;
}
