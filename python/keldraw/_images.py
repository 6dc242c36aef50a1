"""Images in Python: files, numpy arrays in and out, pickling, Pillow and Jupyter."""
from __future__ import annotations

import builtins
import os
import stat
import tempfile
from typing import Any, Optional, Union

import numpy as np

from ._keldraw import (KD_ALPHA_KEEP, KD_CREATE_TOPDOWN, KD_FILE_UNKNOWN,
                       KD_JPEG_DEFAULT_QUALITY, KD_MAX_IMAGE_SIDE, KD_PNG_DEFAULT_COMPRESSION,
                       KD_TYPE_GRAY4, KD_TYPE_GRAY8, KD_TYPE_MONO, KD_TYPE_PAL4, KD_TYPE_PAL8,
                       KD_TYPE_RGB24, KD_TYPE_RGB32, KD_TYPE_RGB48, KD_TYPE_RGB555,
                       KD_TYPE_RGB565, KD_TYPE_RGBA32,
                       ArgumentError, KdImageFormatOfPath, KdReadOptions, PKel, _decode,
                       _encode)

_FORMATS = {"BMP": 1, "PNG": 2, "JPEG": 3, "JPG": 3}

_BITS = {KD_TYPE_MONO: 1, KD_TYPE_PAL4: 4, KD_TYPE_GRAY4: 4, KD_TYPE_RGB555: 16,
         KD_TYPE_RGB565: 16}
_CHANNELS = {KD_TYPE_RGB24: 3, KD_TYPE_RGB32: 4, KD_TYPE_PAL8: 1, KD_TYPE_GRAY8: 1,
             KD_TYPE_RGB48: 3, KD_TYPE_RGBA32: 4}
_TYPE_NAMES = {value: name for name, value in globals().items()
               if name.startswith("KD_TYPE_") and name != "KD_TYPE_COUNT"}


def _format_code(format):
    try:
        return _FORMATS[format.upper()]
    except KeyError:
        raise ArgumentError("unknown image format %r (BMP, PNG or JPEG)" % (format,)) from None


def open(path: Union[str, os.PathLike], alpha: int = KD_ALPHA_KEEP,
         background: Union[int, str, tuple] = 0xFFFFFF) -> PKel:
    """Reads a BMP, PNG or JPEG file (told apart by its bytes) into a new PKel.

    A file with alpha becomes a KD_TYPE_RGBA32 image, premultiplied (the default);
    alpha=KD_ALPHA_COMPOSITE composites it over the background colour (red in the low
    byte) and KD_ALPHA_DROP keeps the colour channels and drops the alpha.
    """
    with builtins.open(path, "rb") as f:
        data = f.read()
    return _decode(data, KdReadOptions(alpha=alpha, background=background))


def _umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def _write_atomically(path, data):
    """Writes the bytes to path so that a failure leaves what was there byte for byte: into
    a new file in the same folder, renamed over the target once complete. A symbolic link
    keeps pointing at its target, which is replaced; a file replaced keeps its mode."""
    target = os.path.realpath(path)
    folder, name = os.path.split(target)
    try:
        mode = stat.S_IMODE(os.stat(target).st_mode)
    except FileNotFoundError:
        mode = 0o666 & ~_umask()
    handle, temporary = tempfile.mkstemp(prefix="." + name + ".", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(handle, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(temporary, mode)
        os.replace(temporary, target)
    except BaseException:
        os.unlink(temporary)
        raise


def _save(self, path: Union[str, os.PathLike], format: Optional[str] = None,
          quality: int = KD_JPEG_DEFAULT_QUALITY,
          compression: int = KD_PNG_DEFAULT_COMPRESSION) -> None:
    """Writes the image in the format of the name's extension (.bmp, .png, .jpg), or of
    `format` ("BMP", "PNG", "JPEG"); quality is JPEG's, 1..100, compression PNG's level,
    0..9 (KD_PNG_FAST_COMPRESSION, 1, is the fast setting). A failed save leaves the file
    that was there as it was."""
    code = _format_code(format) if format else KdImageFormatOfPath(os.fspath(path))
    if code == KD_FILE_UNKNOWN:
        raise ArgumentError("save: no image format for %r: name it .bmp, .png or .jpg, or "
                            "give format" % (os.fspath(path),))
    _write_atomically(path, _encode(self, code, quality, compression))


def _tobytes(self, format: str = "BMP", quality: int = KD_JPEG_DEFAULT_QUALITY,
             compression: int = KD_PNG_DEFAULT_COMPRESSION) -> bytes:
    """The image as the bytes of a BMP, PNG or JPEG file (quality and compression as save's)."""
    return _encode(self, _format_code(format), quality, compression)


def unpack(packed: Any, type: int, width: int) -> np.ndarray:
    """Unpacks the rows of a packed image (PKel.array() of a 1-, 4- or 16-bit image).

    1- and 4-bit rows give an (h, width) array of bits or indices; 5-5-5 and 5-6-5 rows give
    (h, width, 3) channel values blue, green, red at their own depth (0..31, green 0..63).
    """
    packed = np.asarray(packed, dtype=np.uint8)
    if type == KD_TYPE_MONO:
        return np.unpackbits(packed, axis=1)[:, :width]
    if type in (KD_TYPE_PAL4, KD_TYPE_GRAY4):
        nibbles = np.stack((packed >> 4, packed & 15), axis=2).reshape(packed.shape[0], -1)
        return nibbles[:, :width]
    if type in (KD_TYPE_RGB555, KD_TYPE_RGB565):
        v = np.ascontiguousarray(packed[:, :2 * width]).view("<u2").astype(np.uint32)
        green_bits = 5 if type == KD_TYPE_RGB555 else 6
        red_shift = 10 if type == KD_TYPE_RGB555 else 11
        return np.stack((v & 31, (v >> 5) & ((1 << green_bits) - 1), (v >> red_shift) & 31),
                        axis=2).astype(np.uint8)
    raise ArgumentError("unpack is for the 1-, 4- and 16-bit types")


def pack(values: Any, type: int) -> np.ndarray:
    """The packed rows of unpack's output: the inverse of unpack."""
    values = np.asarray(values)
    if type == KD_TYPE_MONO:
        return np.packbits(values.astype(np.uint8) != 0, axis=1)
    if type in (KD_TYPE_PAL4, KD_TYPE_GRAY4):
        v = values.astype(np.uint8) & 15
        if v.shape[1] % 2:
            v = np.pad(v, ((0, 0), (0, 1)))
        return (v[:, 0::2] << 4) | v[:, 1::2]
    if type in (KD_TYPE_RGB555, KD_TYPE_RGB565):
        v = values.astype(np.uint16)
        red_shift = 10 if type == KD_TYPE_RGB555 else 11
        words = v[..., 0] | (v[..., 1] << 5) | (v[..., 2] << red_shift)
        return np.ascontiguousarray(words.astype("<u2")).view(np.uint8)
    raise ArgumentError("pack is for the 1-, 4- and 16-bit types")


def _stored_shape(type, width, height):
    """The shape and dtype of array() for an image of the type and size."""
    if type in _CHANNELS:
        dtype = np.uint16 if type == KD_TYPE_RGB48 else np.uint8
        return (height, width, _CHANNELS[type]), dtype
    return (height, (width * _BITS[type] + 7) // 8), np.uint8


def _fitting(a, dtype, what):
    """The integer array as dtype, refused unless every value fits it exactly."""
    limits = np.iinfo(dtype)
    if a.dtype.kind not in "iu":
        raise ArgumentError("from_array: %s takes integers %d to %d, not %s values"
                            % (what, limits.min, limits.max, a.dtype))
    if a.size and (a.min() < limits.min or a.max() > limits.max):
        raise ArgumentError("from_array: %s takes values %d to %d, the array holds %d to %d"
                            % (what, limits.min, limits.max, a.min(), a.max()))
    return a.astype(dtype, copy=False)


def _premultiplied(rgba):
    """Straight red, green, blue, alpha bytes as type 10 stores them: blue, green, red
    premultiplied by alpha (rounded), alpha."""
    c = rgba.astype(np.uint32)
    a = c[..., 3:4]
    colour = (c[..., 2::-1] * a * 2 + 255) // 510
    return np.concatenate((colour, a), axis=2).astype(np.uint8)


def _straight(bgra):
    """Type 10's pixels as straight red, green, blue, alpha (a colour above its alpha counts
    as the alpha; a transparent pixel is black)."""
    c = bgra.astype(np.uint32)
    a = c[..., 3:4]
    colour = (np.minimum(c[..., 2::-1], a) * 255 + a // 2) // np.maximum(a, 1)
    return np.concatenate((colour, a), axis=2).astype(np.uint8)


def _from_array(cls, array: Any, type: int, flags: int = 0, palette: Any = None,
                width: Optional[int] = None, order: Optional[str] = None) -> PKel:
    """A new image of the type holding a copy of the array.

    The array has the shape array() gives for the type: (h, w, channels) for whole-byte
    types ((h, w) is accepted for one channel), the packed (h, row bytes) for the others,
    whose width is `width` (default: every bit of the row bytes). Its values must fit the
    stored channels (0 to 255, 0 to 65535 for 48-bit images): nothing is wrapped or scaled.
    With order="rgba" a type-10 image takes an (h, w, 4) array of straight red, green, blue
    and alpha (as Pillow's RGBA images hold them) and premultiplies it.
    """
    a = np.asarray(array)
    if order is not None:
        if order != "rgba" or type != KD_TYPE_RGBA32:
            raise ArgumentError("from_array: order is None, or \"rgba\" for KD_TYPE_RGBA32")
        if a.ndim != 3 or a.shape[2] != 4:
            raise ArgumentError("from_array: order \"rgba\" needs an (h, w, 4) array")
        a = _premultiplied(_fitting(a, np.uint8, "rgba"))
    if type in _CHANNELS:
        if a.ndim == 2 and _CHANNELS[type] == 1:
            a = a[:, :, None]
        if a.ndim != 3 or a.shape[2] != _CHANNELS[type]:
            raise ArgumentError("from_array: this type needs an (h, w, %d) array"
                                % _CHANNELS[type])
        height, width = a.shape[:2]
    elif type in _BITS:
        if a.ndim != 2:
            raise ArgumentError("from_array: this type needs the packed (h, row bytes) array")
        height = a.shape[0]
        if width is None:
            width = a.shape[1] * 8 // _BITS[type]
        if (width * _BITS[type] + 7) // 8 != a.shape[1]:
            raise ArgumentError("from_array: %d row bytes do not hold %d pixels"
                                % (a.shape[1], width))
    else:
        raise ArgumentError("from_array: unknown image type %r" % (type,))
    shape, dtype = _stored_shape(type, width, height)
    values = _fitting(a, dtype, _TYPE_NAMES[type])
    image = cls()
    image.CreateImage(type, width, height, flags, palette)
    view = image.array()
    view[...] = values
    del view
    return image


def _reduce(self) -> tuple:
    if self.IsEmpty():
        return (_rebuild, (type(self), None))
    view = self.array()
    state = (self.GetImageType(), self.GetImageWidth(), self.GetImageHeight(),
             0 if self.IsBottomUp() else KD_CREATE_TOPDOWN, self.GetPaletteEntries(),
             view.tobytes(), self.IsEnableRepeat(), self.GetXRepeat(), self.GetYRepeat(),
             self.IsEnableAntiAlias(), self.IsEnableUndo())
    del view
    return (_rebuild, (type(self), state))


def _rebuild(cls, state):
    image = cls()
    if state is None:
        return image
    kind, width, height, flags, palette, pixels, repeat, xr, yr, antialias, undo = state
    # The pixel bytes are checked against the size declared before anything is allocated.
    if kind not in _TYPE_NAMES or not all(isinstance(v, int) and 0 < v <= KD_MAX_IMAGE_SIDE
                                          for v in (width, height)):
        raise ArgumentError("unpickling: no image of type %r, %r x %r" % (kind, width, height))
    shape, dtype = _stored_shape(kind, width, height)
    if len(pixels) != int(np.prod(shape)) * np.dtype(dtype).itemsize:
        raise ArgumentError("unpickling: %d pixel bytes for a %d x %d image of type %d"
                            % (len(pixels), width, height, kind))
    image.CreateImage(kind, width, height, flags, palette)
    view = image.array()
    view[...] = np.frombuffer(pixels, dtype=dtype).reshape(shape)
    del view
    image.EnableUndo(undo)
    image.EnableAntiAlias(antialias)
    if repeat:
        image.SetRepeat(xr, yr)
    image.Validate()
    return image


def _rgb(self):
    """The three colour channels red first: a view of 24-, 32- and 48-bit images (type 10's
    premultiplied colour: the pixels over black), else a 24-bit copy made by the library's
    conversion."""
    kind = self.GetImageType()
    if kind in (KD_TYPE_RGB24, KD_TYPE_RGB32, KD_TYPE_RGB48, KD_TYPE_RGBA32):
        return self._pixels()[..., 2::-1]
    rgb = PKel()
    rgb.CreateImage(KD_TYPE_RGB24, self.GetImageWidth(), self.GetImageHeight())
    rgb.ConvertImage(self)
    return rgb._pixels()[..., ::-1].copy()


def _array(self, order: Optional[str] = None) -> np.ndarray:
    """The pixels as numpy: None, the stored pixels (a writable view, no copy, top row
    first; blue, green, red for the colour types, and alpha for type 10, premultiplied);
    "rgb", red, green, blue (a view of 24-, 32-, 48-bit and type-10 images, a copy of the
    others); "rgba", a copy with the alpha of type 10 (its colour un-premultiplied) or an
    opaque one."""
    if order is None:
        return self._pixels()
    if order not in ("rgb", "rgba"):
        raise ArgumentError("array: order is None, \"rgb\" or \"rgba\", not %r" % (order,))
    if order == "rgba" and self.GetImageType() == KD_TYPE_RGBA32:
        return _straight(self._pixels())
    rgb = _rgb(self)
    if order == "rgb":
        return rgb
    alpha = np.full(rgb.shape[:2] + (1,), np.iinfo(rgb.dtype).max, rgb.dtype)
    return np.concatenate((rgb, alpha), axis=2)


def _numpy_array(self, dtype: Any = None, copy: Optional[bool] = None) -> np.ndarray:
    """np.asarray(image): the stored pixels, as array() gives them."""
    view = self._pixels()
    if copy or (dtype is not None and np.dtype(dtype) != view.dtype):
        return np.array(view, dtype=dtype)
    return view


def _repr(self) -> str:
    name = type(self).__name__
    if self.IsEmpty():
        return "<keldraw.%s empty>" % name
    return "<keldraw.%s %d x %d %s>" % (name, self.GetImageWidth(), self.GetImageHeight(),
                                        _TYPE_NAMES[self.GetImageType()])


def _repr_png(self) -> Optional[bytes]:
    """The image as PNG bytes, which Jupyter shows."""
    return None if self.IsEmpty() else _encode(self, _FORMATS["PNG"])


def _to_pillow(self) -> Any:
    """A Pillow image of a copy of the pixels ('L' for grey, 'P' for palettes, 'RGBA' for
    type 10, its colour un-premultiplied, 'RGB' else)."""
    from PIL import Image

    kind = self.GetImageType()
    if kind == KD_TYPE_RGBA32:
        return Image.fromarray(_straight(self._pixels()), "RGBA")
    if kind == KD_TYPE_GRAY8:
        return Image.fromarray(self.array()[:, :, 0].copy(), "L")
    if kind in (KD_TYPE_PAL8, KD_TYPE_PAL4, KD_TYPE_MONO, KD_TYPE_GRAY4):
        view = self.array()
        indices = view[:, :, 0] if kind == KD_TYPE_PAL8 else unpack(view, kind, self.GetImageWidth())
        image = Image.fromarray(np.ascontiguousarray(indices, dtype=np.uint8), "P")
        entries = self.GetPaletteEntries()
        image.putpalette(entries[:, 2::-1].reshape(-1).tolist())
        return image
    rgb = _rgb(self)
    if kind == KD_TYPE_RGB48:  # the high byte of each channel
        rgb = (rgb >> 8).astype(np.uint8)
    return Image.fromarray(np.ascontiguousarray(rgb), "RGB")


PKel.from_array = classmethod(_from_array)
PKel.array = _array
PKel.__array__ = _numpy_array
PKel.__repr__ = _repr
PKel._repr_png_ = _repr_png
PKel.save = _save
PKel.tobytes = _tobytes
PKel.to_pillow = _to_pillow
PKel.__reduce__ = _reduce
