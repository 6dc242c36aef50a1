/*
 * Edits to the condition table and the computed protection are separate steps. AddCondition and
 * RemoveCondition change only the table and the hue/lightness flag, so on a selected shield
 * RebuildShield(1) must follow before the whole image reflects them. The first AddRef creates the
 * bit image and fills it through RebuildShield, GetHorLine and FilterHorLine read it, and the
 * Release that brings the select count to 0 deletes it.
 */
#include "keldraw/objects/shield.h"

#include <cstring>

#include "keldraw/context/kel_draw.h"
#include "keldraw/image/kel.h"
#include "keldraw/kernels/shield_conditions_p.h"
#include "keldraw/platform/global_memory_p.h"
#include "keldraw/support/mem.h"

KD_IMPLEMENT_RUNTIME_CLASS(PShield, PGDIObject)

namespace {

bool SameCondition(const tagShieldCondition& a, const tagShieldCondition& b) {
  return a.sType == b.sType && a.llValue == b.llValue && a.sTolerance == b.sTolerance &&
         a.lReserved == b.lReserved;
}

// The hues a hue condition accepts, as a table over 0..360: v = 360 takes exactly the grey
// pixels; any other v the non-grey hues within t degrees of v around the circle.
void BuildHueTable(int32_t v, int32_t t, BYTE table[361]) {
  for (int32_t h = 0; h < kd::kShieldGreyHue; ++h) {
    // e is how far h lies past the lower end of the window, which is 2 * t wide. With v = 10 and t
    // = 20 the window starts at -10: hue 30 gives 40 and is taken, 31 gives 41 and is not. Hue 350
    // gives 360, which only the second test, after taking off a full turn, accepts.
    int32_t e = h - (v - t);
    if (e < 0) e += 360;
    table[h] = (e <= 2 * t || (e - 360 >= 0 && e - 360 <= 2 * t)) && v != kd::kShieldGreyHue;
  }
  table[kd::kShieldGreyHue] = v == kd::kShieldGreyHue;
}

}  // namespace

PShield::PShield() : m_bHueLight(0), m_poProtect(nullptr) {
  std::memset(static_cast<void*>(m_aCondition), 0, sizeof(m_aCondition));
}

PShield::~PShield() {
  xUnSelectAll();
  PShield::DeleteObject();
}

void PShield::Serialize(CArchive&) {}
void PShield::AssertValid() const {}
void PShield::Dump(CDumpContext&) const {}

void PShield::xUpdateHueLight() {
  m_bHueLight = 0;
  // The flag is worked out from the whole table, so removing one hue condition leaves it set while
  // another hue or lightness condition remains.
  for (const tagShieldCondition& c : m_aCondition) {
    if (c.sType == KD_SHIELD_HUE || c.sType == KD_SHIELD_LIGHTNESS) m_bHueLight = 1;
  }
}

int32_t PShield::AddCondition(tagShieldCondition* condition) {
  int32_t result = 0;
  if (condition != nullptr) {
    // Duplicates are not looked for: the same record added twice takes two entries, and
    // RemoveCondition frees both.
    for (tagShieldCondition& c : m_aCondition) {
      if (c.sType == KD_SHIELD_NONE) {
        c = *condition;
        result = 1;
        break;
      }
    }
  }
  xUpdateHueLight();
  return result;
}

int32_t PShield::RemoveCondition(tagShieldCondition* condition) {
  if (condition != nullptr) {
    // kept never runs ahead of i, so entries can move down in place. Removing A from A B A C puts
    // B in entry 0 and C in entry 1; the rest are then zeroed, which marks them free.
    int32_t kept = 0;
    for (int32_t i = 0; i < kMaxConditions; ++i) {
      const tagShieldCondition& c = m_aCondition[i];
      if (c.sType == KD_SHIELD_NONE) continue;
      if (SameCondition(c, *condition)) continue;
      m_aCondition[kept++] = c;
    }
    for (int32_t i = kept; i < kMaxConditions; ++i) {
      std::memset(static_cast<void*>(&m_aCondition[i]), 0, sizeof(m_aCondition[i]));
    }
  }
  xUpdateHueLight();
  return 1;
}

int32_t PShield::DeleteObject() {
  PGDIObject::DeleteObject();
  delete m_poProtect;
  m_poProtect = nullptr;
  m_bHueLight = 0;
  std::memset(static_cast<void*>(m_aCondition), 0, sizeof(m_aCondition));
  return 1;
}

int32_t PShield::xCreateProtect() {
  // The old image goes first, so a failure leaves no protection image rather than an outdated one.
  // m_poImage must already be set here.
  delete m_poProtect;
  m_poProtect = new PKel();
  if (m_poProtect->CreateImage(KD_TYPE_MONO, m_poImage->GetImageWidth(),
                               m_poImage->GetImageHeight(), 0, nullptr, 0, 0, 15, 0, 0) == 0) {
    delete m_poProtect;
    m_poProtect = nullptr;
    return 0;
  }
  return 1;
}

int32_t PShield::AddRef(PKelDraw* context) {
  if (PGDIObject::AddRef(context) == 0) return 0;
  // Later selections share the image already computed.
  if (m_lSelectCount > 1) return 1;
  // Without its first computation the protection would guard nothing while the shield
  // looks selected: refuse the selection as when the image cannot be made.
  if (xCreateProtect() == 0 || RebuildShield(1) == 0) {
    // Release takes back the count raised above and, if that was the only selection, deletes the
    // image.
    Release(context);
    return 0;
  }
  return 1;
}

int32_t PShield::Release(PKelDraw* context) {
  PGDIObject::Release(context);
  if (m_lSelectCount == 0) {
    delete m_poProtect;
    m_poProtect = nullptr;
  }
  return 1;
}

int32_t PShield::RebuildShield(int32_t full) {
  PKel* const owner = m_poImage;
  if (owner == nullptr) {
    delete m_poProtect;
    m_poProtect = nullptr;
    return 1;
  }
  const LONG width = owner->GetImageWidth();
  const LONG height = owner->GetImageHeight();
  if (m_poProtect != nullptr &&
      (m_poProtect->GetImageWidth() != width || m_poProtect->GetImageHeight() != height)) {
    delete m_poProtect;
    m_poProtect = nullptr;
  }
  if (m_poProtect == nullptr) {
    if (xCreateProtect() == 0) return 0;
    // A new image holds no earlier result, so updating just the changed area would leave the rest
    // blank.
    full = 1;
  }

  CRect region(0, 0, width, height);
  const BOOL repeat = owner->IsEnableRepeat();
  // The repeat offsets are compared only while repeat is on. After a difference the region stays
  // the whole image, even when full is 0.
  if (m_poProtect->IsEnableRepeat() != repeat ||
      (repeat && (m_poProtect->GetXRepeat() != owner->GetXRepeat() ||
                  m_poProtect->GetYRepeat() != owner->GetYRepeat()))) {
    m_poProtect->SetSameRepeat(owner);
  } else if (full == 0) {
    CRect changed;
    if (owner->GetInvalidateRect(&changed) == 0) return 1;
    // The changed area is the image's own record; keep it within the image all the same.
    IntersectRect(&region, &changed, &region);
  }
  if (IsRectEmpty(&region)) return 1;

  // Three bytes a pixel for colours and one bit a pixel for matches, plus slack: 10 pixels get 34
  // and 5 bytes.
  const size_t w = static_cast<size_t>(region.right - region.left);
  PMem colourBlock;
  PMem bitBlock;
  BYTE* colour = colourBlock.Alloc(GMEM_MOVEABLE, static_cast<size_t>(3 * w + 4));
  BYTE* bits =
      colour != nullptr ? bitBlock.Alloc(GMEM_MOVEABLE, static_cast<size_t>(w / 8 + 4)) : nullptr;
  if (colour == nullptr || bits == nullptr) return 0;

  // The condition parameters, fixed for the whole region.
  struct Pass {
    int16_t type;
    uint32_t key;
    // Bounds in the blue, green, red order of the colour line; a lightness pass uses element 0
    // only.
    BYTE lo[3];
    BYTE hi[3];
    BYTE hues[361];
  };
  Pass passes[kMaxConditions];
  int32_t count = 0;
  for (const tagShieldCondition& c : m_aCondition) {
    // The entry counts only once count is raised at the end of the loop. Each continue below
    // therefore drops the condition, and the next one reuses the entry.
    Pass& p = passes[count];
    p.type = c.sType;
    const int32_t t = c.sTolerance;
    if (c.sType == KD_SHIELD_COLOR || c.sType == KD_SHIELD_TOLERANCE) {
      const uint32_t rgb = static_cast<uint32_t>(c.llValue);
      const int32_t channel[3] = {static_cast<int32_t>((rgb >> 16) & 0xFF),
                                  static_cast<int32_t>((rgb >> 8) & 0xFF),
                                  static_cast<int32_t>(rgb & 0xFF)};  // blue, green, red
      // The key has red and blue swapped against llValue, to match the line's byte order: 0xFF8010
      // (blue FF, green 80, red 10) becomes 0x1080FF.
      p.key = static_cast<uint32_t>(channel[0] | (channel[1] << 8) | (channel[2] << 16));
      bool empty = false;
      for (int i = 0; i < 3; ++i) {
        // Clamping keeps the bounds within a byte: 250 with tolerance 10 gives 240..255. With
        // tolerance -1, 100 gives 101..99, which is empty.
        const int32_t lo = channel[i] - t < 0 ? 0 : channel[i] - t;
        const int32_t hi = channel[i] + t > 255 ? 255 : channel[i] + t;
        empty = empty || lo > hi;
        p.lo[i] = static_cast<BYTE>(lo);
        p.hi[i] = static_cast<BYTE>(hi);
      }
      // A negative tolerance matches nothing.
      if (c.sType == KD_SHIELD_TOLERANCE && empty) continue;
    } else if (c.sType == KD_SHIELD_HUE) {
      // A negative tolerance leaves every non-grey hue out of the table, but v = 360 still takes
      // grey, whatever the tolerance.
      BuildHueTable(static_cast<int16_t>(c.llValue), t, p.hues);
    } else if (c.sType == KD_SHIELD_LIGHTNESS) {
      const int32_t v = static_cast<int16_t>(c.llValue);
      const int32_t lo = v - t < 0 ? 0 : v - t;
      const int32_t hi = v + t > 255 ? 255 : v + t;
      // Also drops values out of reach: 300 with tolerance 10 gives 290..255, while tolerance 50
      // gives 250..255 and is kept.
      if (lo > hi) continue;
      p.lo[0] = static_cast<BYTE>(lo);
      p.hi[0] = static_cast<BYTE>(hi);
    } else {
      continue;
    }
    ++count;
  }

  for (LONG y = region.bottom - 1; y >= region.top; --y) {
    // Cleared once a row and not between passes, because all conditions mark the same bits. For 10
    // pixels this clears 2 bytes, enough for the last two bits.
    std::memset(bits, 0, w / 8 + 1);
    owner->Get24bitHorLine(region.left, region.right - 1, y, colour, nullptr);
    for (int32_t i = 0; i < count; ++i) {
      if (passes[i].type == KD_SHIELD_COLOR) {
        kd::ShieldMatchColor(colour, w, passes[i].key, bits);
      } else if (passes[i].type == KD_SHIELD_TOLERANCE) {
        kd::ShieldMatchRange(colour, w, passes[i].lo, passes[i].hi, bits);
      }
    }
    if (m_bHueLight) {
      // This overwrites the colours in place, so the colour and tolerance passes have to run
      // before it. One conversion serves all the hue and lightness passes of the row.
      kd::ShieldToHueLight(colour, w);
      for (int32_t i = 0; i < count; ++i) {
        if (passes[i].type == KD_SHIELD_HUE) {
          kd::ShieldMatchHue(colour, w, passes[i].hues, bits);
        } else if (passes[i].type == KD_SHIELD_LIGHTNESS) {
          kd::ShieldMatchLightness(colour, w, passes[i].lo[0], passes[i].hi[0], bits);
        }
      }
    }
    m_poProtect->PutHorLine(region.left, region.right - 1, y, bits);
  }
  return 1;
}

int32_t PShield::GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line) {
  if (m_poProtect == nullptr) return 0;
  // The protection image has the size of the context that selected the shield last; the
  // pixels of a span beyond it are unprotected, not left as the line held them (the line
  // is a fresh row buffer of the drawing operation).
  const PKel& protect = *m_poProtect;
  if (line != nullptr && x0 <= x1 && !protect.IsEnableRepeat() &&
      (x0 < 0 || x1 >= protect.GetImageWidth() || y < 0 || y >= protect.GetImageHeight()))
    std::memset(line, 0, static_cast<size_t>(int64_t{x1} - x0 + 1));
  return protect.GetGrayHorLine(x0, x1, y, line, nullptr);
}

int32_t PShield::FilterHorLine(LONG x0, LONG x1, LONG y, BYTE* line) {
  if (m_poProtect == nullptr) return 0;
  return m_poProtect->FilterHorLine(x0, x1, y, line);
}

void PShield::SetSameRepeat(PKel* image) {
  // Once the settings agree, RebuildShield no longer sees a repeat change and may recompute just
  // the changed area.
  if (m_poProtect != nullptr) m_poProtect->SetSameRepeat(image);
}
