# Every source file of the project, by what it builds. A new file is added here by hand.

# The library: everything but the optional codecs and text.
set(KELDRAW_CORE_SOURCES
  src/keldraw/context/kel_draw.cpp
  src/keldraw/context/kel_draw_pen.cpp
  src/keldraw/context/own_primitives.cpp
  src/keldraw/image/alpha_rows.cpp
  src/keldraw/image/bmp_file.cpp
  src/keldraw/image/bmp_reader.cpp
  src/keldraw/image/bmp_writer.cpp
  src/keldraw/image/colour_line.cpp
  src/keldraw/image/image_bands.cpp
  src/keldraw/image/kel.cpp
  src/keldraw/image/kel_coverage.cpp
  src/keldraw/image/kel_merge.cpp
  src/keldraw/image/kel_palette.cpp
  src/keldraw/image/kel_rows.cpp
  src/keldraw/image/kel_shapes.cpp
  src/keldraw/image/kel_transfer.cpp
  src/keldraw/image/pixel_convert.cpp
  src/keldraw/image/rgb_store.cpp
  src/keldraw/image/row_span.cpp
  src/keldraw/io/image_io.cpp
  src/keldraw/io/row_blocks.cpp
  src/keldraw/kernels/composite_line.cpp
  src/keldraw/kernels/cell_coverage.cpp
  src/keldraw/kernels/cell_pixels.cpp
  src/keldraw/kernels/coverage_line.cpp
  src/keldraw/kernels/fill_line.cpp
  src/keldraw/kernels/gradient_line.cpp
  src/keldraw/kernels/grey_line.cpp
  src/keldraw/kernels/kernel_table.cpp
  src/keldraw/kernels/masked_merge.cpp
  src/keldraw/kernels/match_range.cpp
  src/keldraw/kernels/mix_line.cpp
  src/keldraw/kernels/processor_probe.cpp
  src/keldraw/kernels/shield_conditions.cpp
  src/keldraw/kernels/stamp_rows.cpp
  src/keldraw/kernels/stream_copy.cpp
  src/keldraw/kernels/uniform_mix.cpp
  src/keldraw/module/module.cpp
  src/keldraw/objects/brush.cpp
  src/keldraw/objects/gdi_object.cpp
  src/keldraw/objects/line_base.cpp
  src/keldraw/objects/line_steps.cpp
  src/keldraw/objects/pen.cpp
  src/keldraw/objects/pen_lines.cpp
  src/keldraw/objects/pen_shape.cpp
  src/keldraw/objects/shield.cpp
  src/keldraw/objects/texture.cpp
  src/keldraw/paint/composite.cpp
  src/keldraw/paint/fill_gradient.cpp
  src/keldraw/paint/gradient.cpp
  src/keldraw/paint/gradient_ink.cpp
  src/keldraw/paint/paint_rows.cpp
  src/keldraw/platform/allocation.cpp
  src/keldraw/platform/global_memory.cpp
  src/keldraw/platform/object.cpp
  src/keldraw/platform/palette.cpp
  src/keldraw/platform/rect.cpp
  src/keldraw/platform/replace_file.cpp
  src/keldraw/platform/system_info.cpp
  src/keldraw/platform/virtual_memory.cpp
  src/keldraw/raster/block_transfer.cpp
  src/keldraw/raster/brush_fill.cpp
  src/keldraw/raster/ellipse.cpp
  src/keldraw/raster/flood_fill.cpp
  src/keldraw/raster/pen_line_rows.cpp
  src/keldraw/raster/pen_line_shape.cpp
  src/keldraw/raster/pen_line_spans.cpp
  src/keldraw/raster/pen_stamp.cpp
  src/keldraw/raster/polygon.cpp
  src/keldraw/raster/row_pipeline.cpp
  src/keldraw/support/mem.cpp
  src/keldraw/support/point_array.cpp
  src/keldraw/support/point_stack.cpp
  src/keldraw/threads/thread_pool.cpp
  src/keldraw/vector/arc_conics.cpp
  src/keldraw/vector/band_block.cpp
  src/keldraw/vector/cell_edges.cpp
  src/keldraw/vector/cell_raster.cpp
  src/keldraw/vector/cell_row.cpp
  src/keldraw/vector/cell_strips.cpp
  src/keldraw/vector/cell_windings.cpp
  src/keldraw/vector/contour_fill.cpp
  src/keldraw/vector/fill_path.cpp
  src/keldraw/vector/flatten.cpp
  src/keldraw/vector/ink_painter.cpp
  src/keldraw/vector/matrix.cpp
  src/keldraw/vector/path.cpp
  src/keldraw/vector/path_data.cpp
  src/keldraw/vector/path_measure.cpp
  src/keldraw/vector/stroke_dash.cpp
  src/keldraw/vector/stroke_outline.cpp
  src/keldraw/vector/stroke_path.cpp
)

# PNG files, with libpng.
set(KELDRAW_PNG_SOURCES
  src/keldraw/io/png_filters.cpp
  src/keldraw/io/png_read.cpp
  src/keldraw/io/png_write.cpp
)

# JPEG files, with libjpeg.
set(KELDRAW_JPEG_SOURCES
  src/keldraw/io/jpeg_file.cpp
)

# Kernels built for SSE2 (the x86-64 baseline, no flag needed).
set(KELDRAW_SSE2_SOURCES
  src/keldraw/kernels/cell_coverage_sse2.cpp
  src/keldraw/kernels/cell_pixels_sse2.cpp
  src/keldraw/kernels/coverage_line_sse2.cpp
  src/keldraw/kernels/grey_line_sse2.cpp
  src/keldraw/kernels/masked_merge_sse2.cpp
  src/keldraw/kernels/match_range_sse2.cpp
  src/keldraw/kernels/mix_line_sse2.cpp
  src/keldraw/kernels/stamp_rows_sse2.cpp
  src/keldraw/kernels/stream_copy_sse2.cpp
)

# Kernels built with -mavx2.
set(KELDRAW_AVX2_SOURCES
  src/keldraw/kernels/composite_line_avx2.cpp
  src/keldraw/kernels/cell_coverage_avx2.cpp
  src/keldraw/kernels/cell_pixels_avx2.cpp
  src/keldraw/kernels/coverage_line_avx2.cpp
  src/keldraw/kernels/gradient_line_avx2.cpp
  src/keldraw/kernels/grey_line_avx2.cpp
  src/keldraw/kernels/masked_merge_avx2.cpp
  src/keldraw/kernels/mix_line_avx2.cpp
  src/keldraw/kernels/stamp_rows_avx2.cpp
  src/keldraw/kernels/uniform_mix_avx2.cpp
)

# Text, with FreeType, HarfBuzz and fontconfig.
set(KELDRAW_TEXT_SOURCES
  src/keldraw/text/direction_runs.cpp
  src/keldraw/text/draw_text.cpp
  src/keldraw/text/font.cpp
  src/keldraw/text/glyph_cache.cpp
  src/keldraw/text/glyph_rows.cpp
  src/keldraw/text/shape_cache.cpp
  src/keldraw/text/text_layout.cpp
  src/keldraw/text/utf8_decode.cpp
)

# Fonts by family name through fontconfig.
set(KELDRAW_FONTCONFIG_SOURCES
  src/keldraw/text/font_match.cpp
)

# Fonts by family name among the files of one folder, for the playground's WebAssembly build
# (web/), which has no fontconfig.
set(KELDRAW_FONT_FOLDER_SOURCES
  src/keldraw/text/font_match_folder.cpp
)

# Installed headers, relative to src/ (private *_p.h headers stay in the tree).
set(KELDRAW_PUBLIC_HEADERS
  keldraw/context/kel_draw.h
  keldraw/context/own_primitives.h
  keldraw/image/kel.h
  keldraw/image/rgba.h
  keldraw/io/image_io.h
  keldraw/io/io_config.h
  keldraw/module/export.h
  keldraw/module/module.h
  keldraw/module/version.h
  keldraw/objects/brush.h
  keldraw/objects/gdi_object.h
  keldraw/objects/line_base.h
  keldraw/objects/pen.h
  keldraw/objects/shield.h
  keldraw/objects/texture.h
  keldraw/paint/composite.h
  keldraw/paint/gradient.h
  keldraw/platform/object.h
  keldraw/platform/palette.h
  keldraw/platform/rect.h
  keldraw/platform/types.h
  keldraw/support/mem.h
  keldraw/support/point_array.h
  keldraw/support/point_stack.h
  keldraw/threads/threads.h
  keldraw/vector/path.h
)

# Installed with text.
set(KELDRAW_TEXT_HEADERS
  keldraw/text/font.h
)

# The script interpreter: the host's code but its command line.
set(KELDRAW_INTERPRETER_SOURCES
  tools/keldraw/command_args.cpp
  tools/keldraw/command_table.cpp
  tools/keldraw/commands_draw.cpp
  tools/keldraw/commands_image.cpp
  tools/keldraw/commands_objects.cpp
  tools/keldraw/commands_paint.cpp
  tools/keldraw/commands_paths.cpp
  tools/keldraw/commands_pens.cpp
  tools/keldraw/commands_shapes.cpp
  tools/keldraw/commands_text.cpp
  tools/keldraw/confined_paths.cpp
  tools/keldraw/image_files.cpp
  tools/keldraw/image_info.cpp
  tools/keldraw/interpreter.cpp
  tools/keldraw/output_files.cpp
  tools/keldraw/progress.cpp
  tools/keldraw/script_host.cpp
  tools/keldraw/script_reader.cpp
)
# The host's code except main(), built into a library the tests link: the interpreter and
# the command line.
set(KELDRAW_TOOL_SOURCES ${KELDRAW_INTERPRETER_SOURCES} tools/keldraw/cli.cpp)

# Generators of the project's own data files (tools/gen/NAME.cpp -> kd_NAME).
set(KELDRAW_GENERATORS
  tools/gen/make_shape_library.cpp
)

# The test suite.
set(KELDRAW_TEST_SOURCES
  tests/context/kel_draw_test.cpp
  tests/context/own_primitives_test.cpp
  tests/data/generated_data_test.cpp
  tests/extreme/extreme_calls_test.cpp
  tests/image/bmp_conformance_test.cpp
  tests/image/bmp_read_test.cpp
  tests/image/bmp_write_test.cpp
  tests/image/kel_coverage_test.cpp
  tests/image/kel_create_test.cpp
  tests/image/kel_palette_test.cpp
  tests/image/kel_rows_test.cpp
  tests/image/kel_shapes_test.cpp
  tests/image/kel_transfer_test.cpp
  tests/image/kel_span_edges_test.cpp
  tests/image/rgba_image_test.cpp
  tests/image/row_span_test.cpp
  tests/io/image_io_test.cpp
  tests/io/image_save_test.cpp
  tests/io/pillow_interop_test.cpp
  tests/io/png_interlace_test.cpp
  tests/io/reader_bounds_test.cpp
  tests/kernels/composite_line_test.cpp
  tests/kernels/copy_short_test.cpp
  tests/kernels/fill_line_test.cpp
  tests/kernels/line_kernels_test.cpp
  tests/kernels/masked_merge_test.cpp
  tests/kernels/processor_probe_test.cpp
  tests/kernels/stamp_rows_test.cpp
  tests/kernels/stream_copy_test.cpp
  tests/objects/brush_test.cpp
  tests/objects/gdi_object_test.cpp
  tests/objects/line_steps_test.cpp
  tests/objects/pen_line_test.cpp
  tests/objects/pen_select_test.cpp
  tests/objects/pen_shape_test.cpp
  tests/objects/rgba_colours_test.cpp
  tests/objects/shield_test.cpp
  tests/objects/texture_test.cpp
  tests/paint/composite_test.cpp
  tests/paint/gradient_test.cpp
  tests/paint/path_paint_test.cpp
  tests/platform/global_memory_test.cpp
  tests/platform/macro_guard_test.cpp
  tests/platform/rect_object_test.cpp
  tests/platform/system_info_test.cpp
  tests/platform/virtual_memory_test.cpp
  tests/raster/block_transfer_test.cpp
  tests/raster/brush_fill_test.cpp
  tests/raster/brush_spans_test.cpp
  tests/raster/ellipse_test.cpp
  tests/raster/flood_fill_test.cpp
  tests/raster/pen_line_spans_test.cpp
  tests/raster/pen_stamp_test.cpp
  tests/raster/polygon_test.cpp
  tests/raster/row_pipeline_test.cpp
  tests/support/mem_test.cpp
  tests/support/point_array_test.cpp
  tests/support/point_stack_test.cpp
  tests/support/row_progress_test.cpp
  tests/tools/examples_test.cpp
  tests/tools/host_charges_test.cpp
  tests/tools/host_cli_test.cpp
  tests/tools/host_commands_test.cpp
  tests/tools/host_confinement_test.cpp
  tests/tools/host_errors_test.cpp
  tests/tools/host_files_test.cpp
  tests/tools/host_image_files_test.cpp
  tests/tools/host_paint_test.cpp
  tests/tools/host_paths_test.cpp
  tests/tools/host_soak_test.cpp
  tests/tools/script_reader_test.cpp
  tests/vector/cell_kernels_test.cpp
  tests/vector/cell_windings_test.cpp
  tests/vector/fill_calls_test.cpp
  tests/vector/fill_pipeline_test.cpp
  tests/vector/fill_reference_test.cpp
  tests/vector/path_data_test.cpp
  tests/vector/path_measure_test.cpp
  tests/vector/path_test.cpp
  tests/vector/stroke_geometry_test.cpp
  tests/vector/stroke_path_test.cpp
)

# Tests of operations split into bands on the library's threads: part of the suite, and the
# suite of the ThreadSanitizer build.
set(KELDRAW_THREAD_TEST_SOURCES
  tests/objects/shape_library_environment.cpp
  tests/raster/random_operations_test.cpp
  tests/threads/split_faults_test.cpp
  tests/threads/split_fill_scratch_test.cpp
  tests/threads/split_operations_test.cpp
  tests/threads/split_scene.cpp
  tests/threads/thread_pool_test.cpp
)

# Tests of text split into bands, for both suites.
set(KELDRAW_THREAD_TEXT_TEST_SOURCES
  tests/threads/split_text_test.cpp
)

# Tests of text.
set(KELDRAW_TEXT_TEST_SOURCES
  tests/text/font_test.cpp
  tests/text/glyph_coverage_test.cpp
  tests/text/host_text_test.cpp
  tests/text/text_draw_test.cpp
  tests/text/text_paint_test.cpp
)

# Benchmarks.
set(KELDRAW_BENCH_SOURCES
  bench/ellipse_bench.cpp
  bench/fill_bench.cpp
  bench/flood_fill_bench.cpp
  bench/frame_ellipse_extent_bench.cpp
  bench/image_io_bench.cpp
  bench/image_rows_bench.cpp
  bench/kel_convert_bench.cpp
  bench/kernel_levels_bench.cpp
  bench/masked_transfer_bench.cpp
  bench/mix_field_bench.cpp
  bench/pen_bench.cpp
  bench/pick_line_bench.cpp
  bench/polygon_bench.cpp
  bench/repeat_tile_bench.cpp
  bench/small_calls_bench.cpp
)

# The threads' benchmark, with its own table (bench/threads_bench.cpp -> keldraw_threads_bench).
set(KELDRAW_THREADS_BENCH_SOURCES
  bench/threads_bench.cpp
)

# Benchmarks of text.
set(KELDRAW_TEXT_BENCH_SOURCES
  bench/text_bench.cpp
)

# Benchmarks of the host's worst cases.
set(KELDRAW_HOST_BENCH_SOURCES
  bench/host_limits_bench.cpp
)

# Fuzz targets (fuzz/NAME.cpp -> fuzz_NAME).
set(KELDRAW_FUZZ_SOURCES
  fuzz/bmp_read.cpp
  fuzz/font_text.cpp
  fuzz/image_rows.cpp
  fuzz/jpeg_read.cpp
  fuzz/paint_args.cpp
  fuzz/path_data.cpp
  fuzz/path_fill.cpp
  fuzz/png_read.cpp
  fuzz/script.cpp
)

# The keldraw program's main(); the rest of the host is KELDRAW_TOOL_SOURCES.
set(KELDRAW_PROGRAM_SOURCES
  tools/keldraw/main.cpp
)

# The Python module's extension, and the pure-Python files of its package.
set(KELDRAW_PYTHON_SOURCES
  python/src/bindings_p.h
  python/src/calls.cpp
  python/src/colours.cpp
  python/src/context.cpp
  python/src/conversions.cpp
  python/src/errors.cpp
  python/src/files.cpp
  python/src/image.cpp
  python/src/module.cpp
  python/src/objects.cpp
  python/src/paint.cpp
  python/src/paths.cpp
  python/src/scripts.cpp
  python/src/support.cpp
  python/src/text.cpp
)
set(KELDRAW_PYTHON_FILES
  python/keldraw/__init__.py
  python/keldraw/_canvas.py
  python/keldraw/_images.py
  python/keldraw/_scripts.py
)
# The C++ side of the Python call-overhead benchmark.
set(KELDRAW_PYTHON_BENCH_SOURCES
  python/bench/call_overhead_bench.cpp
)

# keldraw beside its peers on the same work (bench/peers).
set(KELDRAW_PEER_SOURCES
  bench/peers/blend_limit.cpp
  bench/peers/cases_blend.cpp
  bench/peers/cases_brush.cpp
  bench/peers/cases_fill.cpp
  bench/peers/cases_files.cpp
  bench/peers/cases_flood.cpp
  bench/peers/cases_lines.cpp
  bench/peers/cases_paint.cpp
  bench/peers/cases_paths.cpp
  bench/peers/cases_shapes.cpp
  bench/peers/harness.cpp
  bench/peers/main.cpp
  bench/peers/pictures.cpp
)

# The playground's entry points (web/, built with emscripten).
set(KELDRAW_WEB_SOURCES
  web/src/playground.cpp
  web/src/saved_image.cpp
)
