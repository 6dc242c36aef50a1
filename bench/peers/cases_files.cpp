// Image files, 2048 x 2048 24-bit: PNG saved at the default and the fast setting beside
// Pillow's save at its default and fastest level (through an embedded Python, in this
// process), on a photo-like picture (smooth colour with sensor noise) and on a drawing made
// by keldraw; PNG and JPEG files opened beside libpng's and libjpeg's own decoders writing
// into a buffer of the image's size.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cases.h"
#include "keldraw/io/image_io.h"
#include "pictures.h"

#if KD_PEER_CODECS
#include <png.h>
// jpeglib.h uses FILE and size_t without including their headers.
#include <jpeglib.h>
#endif
#if KD_PEER_PYTHON
#include <Python.h>
#endif

namespace {

// Pillow's load script spells the size out as (2048, 2048), and so do the case texts, so a change
// here must be made there too: frombytes raises when the number of bytes does not fit the size it
// is given.
constexpr int32_t kFileSide = 2048;

// Smooth waves of colour, different in each channel, with noise of about 3 levels.
void PaintPhoto(PKel& image) {
  Random random;
  for (int32_t y = 0; y < kFileSide; ++y) {
    BYTE* row = image.GetRowBits(y);
    for (int32_t x = 0; x < kFileSide; ++x) {
      for (int32_t c = 0; c < 3; ++c) {
        // The two terms swing by 60 and 40 around 128, so the wave stays within 28 to 228. The
        // periods depend on c, which keeps the channels from being copies of each other.
        const double wave = 128 +
                            60 * std::sin(x / (150.0 + 40 * c) + c) * std::cos(y / (210.0 - 30 * c)) +
                            40 * std::sin((x + y) / (400.0 + 50 * c));
        // Three bytes add up to 0 to 765; less 382 and divided by 43, truncating towards zero,
        // that gives -8 to 8, with small values far more frequent than large ones.
        const int32_t noise = (random.Byte() + random.Byte() + random.Byte() - 382) / 43;
        const double v = wave + noise;
        // With the present amplitudes v lies between 20 and 236, so the clamp does nothing yet. It
        // matters once they grow, because converting a double outside the range of BYTE is
        // undefined.
        row[3 * x + c] = BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
}

// Rectangles, ellipses and pen lines in random colours on a light ground.
void PaintDrawing(PKelDraw& dc) {
  Random random;
  dc.Clear(0xEBF0F0);
  PBrush brush;
  PPen pen;
  // The remainder of i by 3 picks the shape: 0 a rectangle, 1 an ellipse, 2 a line along the
  // diagonal of the same box. Later shapes paint over earlier ones.
  for (int32_t i = 0; i < 400; ++i) {
    const LONG x = random.Below(kFileSide), y = random.Below(kFileSide);
    const LONG w = 20 + random.Below(380), h = 20 + random.Below(380);
    const COLORREF colour = RGB(random.Byte(), random.Byte(), random.Byte());
    // The box may reach past the image, for example x = 2000 with w = 300 ends at 2300, so the
    // drawing calls have to clip.
    RECT r{x, y, x + w, y + h};
    if (i % 3 == 2) {
      pen.CreatePen(1 + random.Below(11), KD_PEN_CIRCLE, colour, 0);
      dc.SelectPen(&pen);
      dc.DrawLine(x, y, x + w, y + h);
      // Pen and brush are locals that the context outlives, and both are created anew in later
      // rounds. Each is therefore deselected as soon as its shape is drawn.
      dc.SelectPen(nullptr);
      continue;
    }
    brush.CreateSolidBrush(colour);
    dc.SelectBrush(&brush);
    if (i % 3 == 0) dc.FillRect(&r);
    else dc.FillEllipse(&r);
    dc.SelectBrush(nullptr);
  }
}

std::string Bytes(size_t n) { return Count(int64_t(n)) + " bytes"; }

#if KD_PEER_PYTHON
// Pillow's PNG save of the image's pixels, in this process.
class Pillow {
 public:
  // The interpreter starts at the first call and stays up until the process ends, so the function
  // objects kept here remain valid for all cases.
  static Pillow& Get() {
    static Pillow pillow;
    return pillow;
  }
  bool ready() const { return encode_ != nullptr; }
  // Hands the 24-bit image's pixels over (as red, green, blue); false without Pillow.
  bool Load(const PKel& image) {
    if (!ready()) return false;
    std::vector<char> rgb(size_t(kFileSide) * kFileSide * 3);
    for (int32_t y = 0; y < kFileSide; ++y) {
      const BYTE* row = image.GetRowBits(y);
      for (int32_t x = 0; x < 3 * kFileSide; x += 3) {
        // The target is packed without row padding, 6144 bytes a row, as frombytes expects;
        // reading through GetRowBits leaves any padding of the image behind.
        char* p = &rgb[size_t(y) * kFileSide * 3 + size_t(x)];
        p[0] = char(row[x + 2]), p[1] = char(row[x + 1]), p[2] = char(row[x]);
      }
    }
    // The bytes object holds its own copy of rgb. The call returns None on success and null when
    // Python raised, and after the release the pointer is merely compared with null, not followed.
    PyObject* pixels = PyBytes_FromStringAndSize(rgb.data(), Py_ssize_t(rgb.size()));
    PyObject* done = PyObject_CallFunction(load_, "O", pixels);
    Py_XDECREF(pixels);
    Py_XDECREF(done);
    return done != nullptr;
  }
  // The bytes of the file saved at zlib's level.
  size_t Encode(int32_t level) {
    PyObject* size = PyObject_CallFunction(encode_, "i", int(level));
    const size_t n = size != nullptr ? size_t(PyLong_AsSize_t(size)) : 0;
    Py_XDECREF(size);
    return n;
  }

 private:
  // A missing Pillow leaves Image as None instead of undefined, so the lookup below still finds
  // the name. The script keeps the loaded picture in a global, which lets encode be timed without
  // the handing over of pixels; tell() after the save gives the file's size.
  Pillow() {
    Py_Initialize();
    PyRun_SimpleString(
        "import io\n"
        "try:\n"
        "    from PIL import Image\n"
        "except ImportError:\n"
        "    Image = None\n"
        "picture = None\n"
        "def load(pixels):\n"
        "    global picture\n"
        "    picture = Image.frombytes('RGB', (2048, 2048), pixels)\n"
        "def encode(level):\n"
        "    out = io.BytesIO()\n"
        "    picture.save(out, 'PNG', compress_level=level)\n"
        "    return out.tell()\n");
    // PyImport_AddModule returns a borrowed reference, which must not be released, while
    // PyObject_GetAttrString returns a new one, hence the release of image. The references in
    // load_ and encode_ are kept for good.
    PyObject* main = PyImport_AddModule("__main__");
    PyObject* image = PyObject_GetAttrString(main, "Image");
    if (image != nullptr && image != Py_None) {
      load_ = PyObject_GetAttrString(main, "load");
      encode_ = PyObject_GetAttrString(main, "encode");
    }
    Py_XDECREF(image);
  }
  PyObject* load_ = nullptr;
  PyObject* encode_ = nullptr;
};
#endif

// A 24-bit context of the files' size holding a photo or a drawing.
std::shared_ptr<PKelDraw> Picture(bool photo) {
  auto dc = std::make_shared<PKelDraw>();
  dc->CreateImage(KD_TYPE_RGB24, kFileSide, kFileSide, 0, nullptr, 0, 0, 15, 0, 0);
  if (photo) PaintPhoto(*dc);
  else PaintDrawing(*dc);
  return dc;
}

// The lambdas share one State through shared_ptr, so it lives as long as the case. The timed save
// fills file, whose size the check and the Pillow comparison read, so both make sense after a run.
std::unique_ptr<Case> PngSave(bool photo, bool fast, const char* id) {
  struct State {
    std::shared_ptr<PKelDraw> picture;
    std::vector<BYTE> file;
    size_t theirs = 0;
    KdWriteOptions options;
  };
  auto s = std::make_shared<State>();
  s->picture = Picture(photo);
  s->options.pngCompression = fast ? KD_PNG_FAST_COMPRESSION : KD_PNG_DEFAULT_COMPRESSION;
  const int32_t level = s->options.pngCompression;
  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = std::string("KdSaveImageToMemory PNG, ") + (photo ? "photo-like" : "drawing") +
            " 2048 x 2048 24-bit, compression " + std::to_string(level) +
            (fast ? " (fast)" : " (default)");
  c->keldraw = {"keldraw", nullptr, [s] {
                  KdSaveImageToMemory(s->picture.get(), KD_FILE_PNG, &s->file, &s->options);
                }};
  c->check = [s] {
    char text[120];
    // The raw size is 2048 * 2048 * 3 = 12,582,912 bytes; a file of 6,291,456 would print 50.0 %.
    std::snprintf(text, sizeof text, "%s, %.1f %% of the raw pixels", Bytes(s->file.size()).c_str(),
                  100.0 * double(s->file.size()) / (double(kFileSide) * kFileSide * 3));
    return std::string(text);
  };
#if KD_PEER_PYTHON
  Pillow& pillow = Pillow::Get();
  // This first Load is a probe: without Pillow it returns false and the peer is left out. The peer
  // loads again before its runs, because the one Python global may by then hold another case's
  // picture.
  if (pillow.Load(*s->picture)) {
    // 6 is the level zlib itself uses as its default.
    const int32_t theirLevel = fast ? 1 : 6;
    c->peers.push_back(
        {{"Pillow save, level " + std::to_string(theirLevel),
          [s] { Pillow::Get().Load(*s->picture); },
          [s, theirLevel] { s->theirs = Pillow::Get().Encode(theirLevel); }},
         [s] {
           char text[120];
           // A ratio below 1 means keldraw's file is the smaller one: 4,500,000 against 5,000,000
           // bytes prints 0.900.
           std::snprintf(text, sizeof text, "Pillow %s, keldraw's file %.3f of it",
                         Bytes(s->theirs).c_str(), double(s->file.size()) / double(s->theirs));
           return std::string(text);
         }});
  }
#endif
  return c;
}

#if KD_PEER_CODECS
// libpng's own reading into a buffer of the image's size, blue first.
bool LibpngDecode(const std::vector<BYTE>& file, std::vector<BYTE>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  // The format has to be set between the begin call, which fills in width and height, and
  // PNG_IMAGE_SIZE, which computes the buffer from all three.
  image.format = PNG_FORMAT_BGR;
  pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks for tightly packed rows, matching the stride of kFileSide * 3 used in
  // the comparison.
  const bool done = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return done;
}

bool LibjpegDecode(const std::vector<BYTE>& file, std::vector<BYTE>& pixels) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  // The error manager must be in place before jpeg_create_decompress, which already reports
  // through it. Its standard handler ends the process on a fatal error, so true is the sole
  // result.
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  // jpeg_read_header sets a default colour space, so the choice of blue first must follow it and
  // precede jpeg_start_decompress, which also makes output_width and output_height valid.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const size_t stride = size_t(info.output_width) * 3;
  pixels.resize(stride * info.output_height);
  // The library advances output_scanline itself. All rows must be read before
  // jpeg_finish_decompress.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}
#endif

// The photo is encoded once, while the case is built, and both decoders read those same bytes.
// JPEG loses detail, so keldraw's result is compared with the peer's decoding and not with the
// painted picture. The buffer pixels keeps its capacity from run to run, so later runs do not
// allocate it again.
std::unique_ptr<Case> Open(int32_t format, const char* id) {
  struct State {
    std::vector<BYTE> file, pixels;
    PKel opened;
  };
  auto s = std::make_shared<State>();
  KdSaveImageToMemory(Picture(true).get(), format, &s->file);
  auto c = std::make_unique<Case>();
  c->id = id;
  c->what = std::string("KdOpenImageFromMemory, ") + KdImageFormatName(format) +
            " photo-like 2048 x 2048 24-bit (" + Bytes(s->file.size()) + ")";
  c->keldraw = {"keldraw", nullptr, [s] {
                  KdOpenImageFromMemory(&s->opened, s->file.data(), s->file.size());
                }};
#if KD_PEER_CODECS
  const bool png = format == KD_FILE_PNG;
  c->peers.push_back(
      {{png ? "libpng png_image BGR" : "libjpeg JCS_EXT_BGR", nullptr,
        [s, png] { png ? LibpngDecode(s->file, s->pixels) : LibjpegDecode(s->file, s->pixels); }},
       [s] {
         return CompareBytes(Of(s->opened), Of(s->pixels.data(), kFileSide * 3, 3), 3, kFileSide,
                             kFileSide, nullptr);
       }});
#endif
  return c;
}

}  // namespace

void AddFileCases(std::vector<CaseEntry>& cases) {
  // Without PNG support nothing is added, jpeg-open included. The entries hold functions, so
  // pictures are painted and encoded when a case is built, not here.
  if (!KdHaveImageFormat(KD_FILE_PNG)) return;
  cases.push_back({"png-save-photo", [] { return PngSave(true, false, "png-save-photo"); }});
  cases.push_back(
      {"png-save-photo-fast", [] { return PngSave(true, true, "png-save-photo-fast"); }});
  cases.push_back({"png-save-drawing", [] { return PngSave(false, false, "png-save-drawing"); }});
  cases.push_back(
      {"png-save-drawing-fast", [] { return PngSave(false, true, "png-save-drawing-fast"); }});
  cases.push_back({"png-open", [] { return Open(KD_FILE_PNG, "png-open"); }});
  if (KdHaveImageFormat(KD_FILE_JPEG))
    cases.push_back({"jpeg-open", [] { return Open(KD_FILE_JPEG, "jpeg-open"); }});
}
