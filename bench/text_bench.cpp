// Glyphs a second: one line of text drawn again and again with the glyph cache warm, beside
// cairo's show_text of the same string at the same size and font (when cairo was found at
// configure time). bench/text_pillow.py measures Pillow's ImageDraw.text the same way.
// The same string again finds its shaping kept; BM_TextKeldrawUnshaped shapes every text,
// as BM_TextCairoHarfBuzz does before cairo paints it (cairo's show_text does no shaping).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "keldraw/context/kel_draw.h"
#include "keldraw/objects/brush.h"
#include "keldraw/objects/shield.h"
#include "keldraw/text/font.h"

#if KD_HAVE_CAIRO
#include <cairo-ft.h>
#include <cairo.h>
#include <hb-ft.h>
#endif

namespace {

constexpr const char* kSample = "The quick brown fox jumps over the lazy dog. 0123456789";
constexpr LONG kWidth = 640, kHeight = 40;
constexpr int32_t kPixels = 16;

int64_t SampleGlyphs() { return static_cast<int64_t>(std::strlen(kSample)); }

// 64 strings of the sample's length, more than the shaping cache keeps.
std::vector<std::string> NewTexts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 64; ++i) texts.push_back(std::string(kSample).replace(0, 2, std::to_string(10 + i)));
  return texts;
}

// A white image of the type and the default font; false, with the benchmark skipped,
// without the font.
struct TextCanvas {
  PKelDraw dc;
  PFont font;
  bool Make(benchmark::State& state, int32_t type) {
    if (!font.CreateDefault(kPixels)) {
      state.SkipWithError("no default font");
      return false;
    }
    dc.CreateImage(type, kWidth, kHeight, 0, nullptr, 0, 0, 15, 0, 0);
    dc.Clear(0xFFFFFF);
    return true;
  }
  // Draws the texts in turn with the selections made, one a benchmark iteration.
  void DrawInTurn(benchmark::State& state, const std::vector<std::string>& texts) {
    size_t next = 0;
    for (auto _ : state) {
      const std::string& text = texts[next++ % texts.size()];
      benchmark::DoNotOptimize(KdDrawText(&dc, 4, 4, text.data(), text.size(), &font));
    }
    dc.SelectShield(nullptr);
    dc.SelectBrush(nullptr);
    state.SetItemsProcessed(state.iterations() * SampleGlyphs());
  }
};

void BM_TextKeldraw(benchmark::State& state) {
  TextCanvas canvas;
  if (!canvas.Make(state, static_cast<int32_t>(state.range(0)))) return;
  PBrush brush;
  brush.CreateSolidBrush(canvas.dc.GetColorRef(RGB(20, 40, 160)));
  canvas.dc.SelectBrush(&brush);
  canvas.DrawInTurn(state, {kSample});
}
BENCHMARK(BM_TextKeldraw)->Arg(KD_TYPE_RGB24)->Arg(KD_TYPE_RGB32)->Arg(KD_TYPE_GRAY8);

// With a hatch brush and a shield: the pipeline's full coverage path.
void BM_TextKeldrawHatchShield(benchmark::State& state) {
  TextCanvas canvas;
  if (!canvas.Make(state, KD_TYPE_RGB24)) return;
  PBrush brush;
  brush.CreateHatchBrush(2, RGB(200, 30, 30), RGB(30, 30, 200));
  PShield shield;
  tagShieldCondition red{};
  red.sType = KD_SHIELD_COLOR;
  red.llValue = RGB(255, 0, 0);
  shield.AddCondition(&red);
  canvas.dc.SelectBrush(&brush);
  canvas.dc.SelectShield(&shield);
  canvas.DrawInTurn(state, {kSample});
}
BENCHMARK(BM_TextKeldrawHatchShield);

// Every string new to the shaping cache: 64 strings in turn, more than it keeps.
void BM_TextKeldrawUnshaped(benchmark::State& state) {
  TextCanvas canvas;
  if (!canvas.Make(state, KD_TYPE_RGB24)) return;
  PBrush brush;
  brush.CreateSolidBrush(RGB(20, 40, 160));
  canvas.dc.SelectBrush(&brush);
  canvas.DrawInTurn(state, NewTexts());
}
BENCHMARK(BM_TextKeldrawUnshaped);

void BM_TextMeasure(benchmark::State& state) {
  PFont font;
  if (!font.CreateDefault(kPixels)) {
    state.SkipWithError("no default font");
    return;
  }
  KdTextExtent extent;
  const size_t bytes = std::strlen(kSample);
  for (auto _ : state) benchmark::DoNotOptimize(font.MeasureText(kSample, bytes, &extent));
  state.SetItemsProcessed(state.iterations() * SampleGlyphs());
}
BENCHMARK(BM_TextMeasure);

#if KD_HAVE_CAIRO
// cairo's show_text with its own font cache warm: the same font, size and string on a
// 24-bit surface.
void BM_TextCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, kPixels);
  cairo_set_source_rgb(cr, 20 / 255.0, 40 / 255.0, 160 / 255.0);
  for (auto _ : state) {
    cairo_move_to(cr, 4, 4 + kPixels);
    cairo_show_text(cr, kSample);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  state.SetItemsProcessed(state.iterations() * SampleGlyphs());
}
BENCHMARK(BM_TextCairo);

// What cairo needs for shaped text like ours: HarfBuzz shapes each new text (the sample
// strings of BM_TextKeldrawUnshaped, with the same FreeType load flags), cairo_show_glyphs
// paints the glyphs.
void BM_TextCairoHarfBuzz(benchmark::State& state) {
  PFont font;
  if (!font.CreateDefault(kPixels)) {
    state.SkipWithError("no default font");
    return;
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, font.GetFileName(), 0, &face) != 0) {
    state.SkipWithError("FreeType cannot open the font");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, kPixels);
  hb_font_t* shaper = hb_ft_font_create_referenced(face);
  hb_ft_font_set_load_flags(shaper, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP);
  hb_buffer_t* buffer = hb_buffer_create();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, cairoFace);
  cairo_set_font_size(cr, kPixels);
  cairo_set_source_rgb(cr, 20 / 255.0, 40 / 255.0, 160 / 255.0);
  const std::vector<std::string> texts = NewTexts();
  std::vector<cairo_glyph_t> glyphs;
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next++ % texts.size()];
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(shaper, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* at = hb_buffer_get_glyph_positions(buffer, &count);
    glyphs.resize(count);
    double x = 4, y = 4 + kPixels;
    for (unsigned int i = 0; i < count; ++i) {
      glyphs[i] = cairo_glyph_t{info[i].codepoint, x + at[i].x_offset / 64.0, y - at[i].y_offset / 64.0};
      x += at[i].x_advance / 64.0;
      y -= at[i].y_advance / 64.0;
    }
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(count));
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_font_face_destroy(cairoFace);
  cairo_surface_destroy(surface);
  hb_buffer_destroy(buffer);
  hb_font_destroy(shaper);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  state.SetItemsProcessed(state.iterations() * SampleGlyphs());
}
BENCHMARK(BM_TextCairoHarfBuzz);
#endif

}  // namespace
