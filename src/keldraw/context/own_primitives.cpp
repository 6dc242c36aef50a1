// The classes registered as keeping PKelDraw's own span primitive or stamp (own_primitives.h).
#include "keldraw/context/own_primitives.h"

#include <cstddef>

namespace kd {
namespace {

struct Registered {
  const std::type_info* type;
  bool keepsSpan;
  bool keepsStamp;
};

// A fixed table: registering allocates nothing, and works from a host's static initialisers
// (the table is zero before any code runs). Hosts register a few classes.
constexpr size_t kMaxRegistered = 64;
Registered g_registered[kMaxRegistered];
size_t g_registeredCount = 0;

Registered* Find(const std::type_info& type) {
  for (size_t i = 0; i < g_registeredCount; ++i) {
    if (*g_registered[i].type == type) return &g_registered[i];
  }
  return nullptr;
}

}  // namespace

int32_t RegisterOwnPrimitives(const std::type_info& type, bool keepsSpan, bool keepsStamp) {
  Registered* entry = Find(type);
  if (entry == nullptr) {
    if (g_registeredCount == kMaxRegistered) return 0;
    entry = &g_registered[g_registeredCount++];
    entry->type = &type;
  }
  entry->keepsSpan = keepsSpan;
  entry->keepsStamp = keepsStamp;
  return 1;
}

bool OwnSpanPrimitive(const PKelDraw& dc) {
  const std::type_info& type = typeid(dc);
  if (type == typeid(PKelDraw)) return true;
  const Registered* entry = Find(type);
  return entry != nullptr && entry->keepsSpan;
}

bool OwnStampPrimitive(const PKelDraw& dc) {
  const std::type_info& type = typeid(dc);
  if (type == typeid(PKelDraw)) return true;
  const Registered* entry = Find(type);
  return entry != nullptr && entry->keepsStamp;
}

}  // namespace kd
