// keldraw: raster drawing contexts over in-memory images. The one header a host includes.
// What a host may do from several threads at once, and the library's own worker threads:
// keldraw/threads/threads.h.
#pragma once

#include "keldraw/module/module.h"
#include "keldraw/module/version.h"
#include "keldraw/platform/object.h"
#include "keldraw/platform/rect.h"
#include "keldraw/platform/types.h"
#include "keldraw/image/kel.h"
#include "keldraw/support/mem.h"
#include "keldraw/support/point_array.h"
#include "keldraw/support/point_stack.h"
#include "keldraw/context/kel_draw.h"
#include "keldraw/context/own_primitives.h"
#include "keldraw/objects/gdi_object.h"
#include "keldraw/objects/line_base.h"
#include "keldraw/objects/pen.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/texture.h"
#include "keldraw/objects/shield.h"
#include "keldraw/threads/threads.h"
