// Compositing: an image drawn onto a context by one of the Porter-Duff operators or the
// separable blend modes of the W3C compositing formulas, through the context's shield,
// texture and mask, at an opacity. docs/compositing.md gives every formula.
//
// Colours are premultiplied by alpha: a type-10 source brings its alpha, a source of any
// other type is opaque. Onto a type-10 target the result keeps its alpha; onto any other
// target the target is opaque (alpha 255), the result's colour bytes are stored as they are
// (the result over black where it is not opaque) and, on type 8, the fourth byte stays.
// Palette, grey and 16- and 48-bit targets take the result through their colour conversion
// (the nearest palette entry); a pixel the coverage leaves is not touched.
//
// Coverage: the shield's protection, the texture and the mask give each pixel a coverage c
// (0..1, 1 where nothing is selected), scaled by opacity / 255; the pixel becomes
// d + c (op(s, d) - d).
#pragma once

#include <cstdint>

#include "keldraw/module/export.h"
#include "keldraw/platform/types.h"

class PKel;
class PKelDraw;

// The operators: s is the source, d the target.
constexpr int32_t KD_OP_SRC_OVER = 0;   // s over d
constexpr int32_t KD_OP_SRC = 1;        // s in place of d
constexpr int32_t KD_OP_DST_OVER = 2;   // d over s
constexpr int32_t KD_OP_SRC_IN = 3;     // s where d is
constexpr int32_t KD_OP_SRC_OUT = 4;    // s where d is not
constexpr int32_t KD_OP_DST_IN = 5;     // d where s is
constexpr int32_t KD_OP_DST_OUT = 6;    // d where s is not
constexpr int32_t KD_OP_XOR = 7;        // s where d is not, d where s is not
constexpr int32_t KD_OP_PLUS = 8;       // s + d, at most 1
// The separable blend modes, each composited as s over d with the blended colour.
constexpr int32_t KD_OP_MULTIPLY = 9;      // s d
constexpr int32_t KD_OP_SCREEN = 10;       // s + d - s d
constexpr int32_t KD_OP_OVERLAY = 11;      // hard light with s and d turned
constexpr int32_t KD_OP_DARKEN = 12;       // the smaller of s and d
constexpr int32_t KD_OP_LIGHTEN = 13;      // the larger of s and d
constexpr int32_t KD_OP_COLOR_DODGE = 14;  // d brightened by s
constexpr int32_t KD_OP_COLOR_BURN = 15;   // d darkened by s
constexpr int32_t KD_OP_HARD_LIGHT = 16;   // multiply or screen by s
constexpr int32_t KD_OP_SOFT_LIGHT = 17;   // a softer hard light
constexpr int32_t KD_OP_DIFFERENCE = 18;   // |s - d|
constexpr int32_t KD_OP_EXCLUSION = 19;    // s + d - 2 s d
constexpr int32_t KD_OP_COUNT = 20;        // the number of operators

// Draws sourceRect of source (null: all of it) with its top left corner at (x, y) of target.
// The rectangle is clipped to the source (unless the source repeats: then it is read
// wrapped) and to the target (whose repeat plays no part). Source and target may be the same
// image, or overlap: the source is read before it is written. 1 when done, also when nothing
// lies inside; 0 for a null or empty target or source, an unknown operator, an opacity
// outside 0..255, or when memory runs out.
KD_API int32_t KdComposite(PKelDraw* target, LONG x, LONG y, const PKel* source,
                           const RECT* sourceRect, int32_t op, int32_t opacity = 255);
