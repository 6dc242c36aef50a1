// Arguments the paint commands share with the other families: a named gradient and an
// opacity (commands_paint.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

class PGradient;

namespace kdhost {

class Args;
class Interpreter;

// The gradient argument i names; fails the command when there is none of that name.
PGradient& GradientArg(Interpreter& in, const Args& a, size_t i);
// The same for a command that paints with it: fails it also when the gradient has no stops.
const PGradient& PaintingGradientArg(Interpreter& in, const Args& a, size_t i);
// Argument i, an opacity 0..255 as the library takes it; 255 when left out.
int32_t OpacityArg(const Args& a, size_t i);

}  // namespace kdhost
