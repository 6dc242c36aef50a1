// PShield: protects the pixels of a context whose colour matches one of up to ten
// conditions. When selected it evaluates the conditions over the context's image into a
// one-bit protection image (a set bit protects the pixel), which every drawing operation
// takes into its coverage line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "keldraw/module/export.h"
#include "keldraw/objects/gdi_object.h"

class PKel;
class PKelDraw;

// Condition kinds of tagShieldCondition::sType.
constexpr int16_t KD_SHIELD_NONE = 0;
constexpr int16_t KD_SHIELD_COLOR = 1;       // exact colour
constexpr int16_t KD_SHIELD_TOLERANCE = 2;   // colour within a per-channel tolerance
constexpr int16_t KD_SHIELD_HUE = 3;         // hue within t degrees (360: grey pixels)
constexpr int16_t KD_SHIELD_LIGHTNESS = 4;   // lightness within t levels

// One shield condition as the host hands it over; copied by value. The padding is never
// read or compared.
struct tagShieldCondition {
  int16_t sType;       // kind, KD_SHIELD_...
  int64_t llValue;     // colours: red in bits 0-7, green 8-15, blue 16-23; hue or lightness
                       // in the low 16 bits
  int16_t sTolerance;  // kinds 2, 3 and 4
  int32_t lReserved;   // not used by the shield; compared by RemoveCondition
};
static_assert(sizeof(tagShieldCondition) == 24, "shield condition is 24 bytes");
static_assert(alignof(tagShieldCondition) == 8, "shield condition is aligned to 8 bytes");
static_assert(offsetof(tagShieldCondition, sType) == 0, "sType at offset 0");
static_assert(offsetof(tagShieldCondition, llValue) == 8, "llValue at offset 8");
static_assert(offsetof(tagShieldCondition, sTolerance) == 16, "sTolerance at offset 16");
static_assert(offsetof(tagShieldCondition, lReserved) == 20, "lReserved at offset 20");

class KD_API PShield : public PGDIObject {
  KD_DECLARE_RUNTIME_CLASS(PShield)

 public:
  static constexpr int32_t kMaxConditions = 10;  // conditions a shield holds

  PShield();
  ~PShield() override;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // Copies the record into the first free entry; 0 when all ten are in use.
  int32_t AddCondition(tagShieldCondition* condition);
  // Frees every entry equal to the record (kind, value, tolerance, reserved) and closes the
  // gaps, keeping the order; always 1.
  int32_t RemoveCondition(tagShieldCondition* condition);
  // Unselects the shield everywhere, destroys its protection and clears every condition; 1.
  int32_t DeleteObject();
  // The first selection builds the protection image from the context.
  int32_t AddRef(PKelDraw* context);
  // Ends a selection; the last one destroys the protection image.
  int32_t Release(PKelDraw* context);
  // Recomputes the protection from the owner image: wholly when full is non-zero (or the
  // owner's size or repeat changed), else over the owner's changed area.
  int32_t RebuildShield(int32_t full);
  // Coverage line of row y, x0..x1: 255 for a protected pixel, 0 for any other.
  int32_t GetHorLine(LONG x0, LONG x1, LONG y, BYTE* line);
  // Raises the coverage of protected pixels to 255.
  int32_t FilterHorLine(LONG x0, LONG x1, LONG y, BYTE* line);
  // Gives the protection image the image's repeat settings.
  void SetSameRepeat(PKel* image);

  // Condition entry index (0..kMaxConditions - 1, kind 0 when free); null outside that range.
  const tagShieldCondition* GetCondition(int32_t index) const {
    return index >= 0 && index < kMaxConditions ? &m_aCondition[index] : nullptr;
  }
  // The protection image, one bit a pixel (set: protected); null while unselected.
  PKel* GetProtectImage() const { return m_poProtect; }
  // TRUE when a hue or lightness condition is held.
  BOOL IsHueLight() const { return m_bHueLight; }

 protected:
  // Sets m_bHueLight from the conditions held.
  void xUpdateHueLight();
  // A blank protection image of the owner image's size in m_poProtect; 0 and none on failure.
  int32_t xCreateProtect();

  BOOL m_bHueLight;                                // a hue or lightness condition exists
  tagShieldCondition m_aCondition[kMaxConditions]; // kind 0 marks a free entry
  PKel* m_poProtect;                               // owned protection image, one bit a pixel
};
