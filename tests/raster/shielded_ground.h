// The scene of the tests that compare a drawing with the row pipeline fed the same coverage:
// a ground hatched in green and a light colour, and a shield that protects the green.
#pragma once

#include "keldraw.h"
#include "keldraw/objects/shield.h"

namespace kdtest {

inline constexpr COLORREF kGroundGreen = RGB(20, 200, 90);

inline void PaintGround(PKelDraw& dc, PBrush& ground, int32_t hatch, COLORREF light) {
  ground.CreateHatchBrush(hatch, dc.GetColorRef(kGroundGreen), dc.GetColorRef(light));
  dc.SelectBrush(&ground);
  dc.FillRect(nullptr);
  dc.SelectBrush(nullptr);
}

inline void ProtectGreen(PShield& shield) {
  tagShieldCondition green{};
  green.sType = KD_SHIELD_TOLERANCE;
  green.llValue = kGroundGreen;
  green.sTolerance = 40;
  shield.AddCondition(&green);
}

}  // namespace kdtest
