"""Images in Python: files, numpy arrays in and out, pickling and Pillow."""
import builtins
import os

import numpy as np

from ._keldraw import (KD_ALPHA_DROP, KD_CREATE_TOPDOWN, KD_FILE_UNKNOWN,
                       KD_JPEG_DEFAULT_QUALITY, KD_TYPE_GRAY4, KD_TYPE_GRAY8, KD_TYPE_MONO,
                       KD_TYPE_PAL4, KD_TYPE_PAL8, KD_TYPE_RGB24, KD_TYPE_RGB32, KD_TYPE_RGB48,
                       KD_TYPE_RGB555, KD_TYPE_RGB565, KdImageFormatOfPath, KdReadOptions, PKel,
                       _decode, _encode)

_FORMATS = {"BMP": 1, "PNG": 2, "JPEG": 3, "JPG": 3}

_BITS = {KD_TYPE_MONO: 1, KD_TYPE_PAL4: 4, KD_TYPE_GRAY4: 4, KD_TYPE_RGB555: 16,
         KD_TYPE_RGB565: 16}
_CHANNELS = {KD_TYPE_RGB24: 3, KD_TYPE_RGB32: 4, KD_TYPE_PAL8: 1, KD_TYPE_GRAY8: 1,
             KD_TYPE_RGB48: 3}


def _format_code(format):
    try:
        return _FORMATS[format.upper()]
    except KeyError:
        raise ValueError("unknown image format %r (BMP, PNG or JPEG)" % (format,)) from None


def open(path, alpha=KD_ALPHA_DROP, background=0xFFFFFF):
    """Reads a BMP, PNG or JPEG file (told apart by its bytes) into a new PKel.

    alpha=KD_ALPHA_COMPOSITE composites transparent pixels over the background colour
    (red in the low byte); the default keeps the colour channels and drops the alpha.
    """
    with builtins.open(path, "rb") as f:
        data = f.read()
    return _decode(data, KdReadOptions(alpha=alpha, background=background))


def _save(self, path, format=None, quality=KD_JPEG_DEFAULT_QUALITY):
    """Writes the image in the format of the name's extension (.bmp, .png, .jpg), or of
    `format` ("BMP", "PNG", "JPEG"); quality is JPEG's, 1..100."""
    code = _format_code(format) if format else KdImageFormatOfPath(os.fspath(path))
    if code == KD_FILE_UNKNOWN:
        raise ValueError("no image format for %r: name it .bmp, .png or .jpg, or give format"
                         % (os.fspath(path),))
    data = _encode(self, code, quality)
    with builtins.open(path, "wb") as f:
        f.write(data)


def _tobytes(self, format="BMP", quality=KD_JPEG_DEFAULT_QUALITY):
    """The image as the bytes of a BMP, PNG or JPEG file."""
    return _encode(self, _format_code(format), quality)


def unpack(packed, type, width):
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
    raise ValueError("unpack is for the 1-, 4- and 16-bit types")


def pack(values, type):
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
    raise ValueError("pack is for the 1-, 4- and 16-bit types")


def _from_array(cls, array, type, flags=0, palette=None, width=None):
    """A new image of the type holding a copy of the array.

    The array has the shape array() gives for the type: (h, w, channels) for whole-byte
    types ((h, w) is accepted for one channel), the packed (h, row bytes) for the others,
    whose width is `width` (default: every bit of the row bytes).
    """
    a = np.asarray(array)
    if type in _CHANNELS:
        if a.ndim == 2 and _CHANNELS[type] == 1:
            a = a[:, :, None]
        if a.ndim != 3 or a.shape[2] != _CHANNELS[type]:
            raise ValueError("this type needs an (h, w, %d) array" % _CHANNELS[type])
        height, width = a.shape[:2]
    elif type in _BITS:
        if a.ndim != 2:
            raise ValueError("this type needs the packed (h, row bytes) array")
        height = a.shape[0]
        if width is None:
            width = a.shape[1] * 8 // _BITS[type]
        if (width * _BITS[type] + 7) // 8 != a.shape[1]:
            raise ValueError("%d row bytes do not hold %d pixels" % (a.shape[1], width))
    else:
        raise ValueError("unknown image type %r" % (type,))
    image = cls()
    if not image.CreateImage(type, width, height, flags, palette):
        raise ValueError("cannot make a %d x %d image of type %d" % (width, height, type))
    view = image.array()
    view[...] = a
    del view
    return image


def _reduce(self):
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
    if not image.CreateImage(kind, width, height, flags, palette):
        raise ValueError("cannot rebuild a %d x %d image" % (width, height))
    view = image.array()
    view[...] = np.frombuffer(pixels, dtype=view.dtype).reshape(view.shape)
    del view
    image.EnableUndo(undo)
    image.EnableAntiAlias(antialias)
    if repeat:
        image.SetRepeat(xr, yr)
    image.Validate()
    return image


def _to_pillow(self):
    """A Pillow image of a copy of the pixels ('L' for grey, 'P' for palettes, 'RGB' else)."""
    from PIL import Image

    kind = self.GetImageType()
    if kind == KD_TYPE_GRAY8:
        return Image.fromarray(self.array()[:, :, 0].copy(), "L")
    if kind in (KD_TYPE_PAL8, KD_TYPE_PAL4, KD_TYPE_MONO, KD_TYPE_GRAY4):
        view = self.array()
        indices = view[:, :, 0] if kind == KD_TYPE_PAL8 else unpack(view, kind, self.GetImageWidth())
        image = Image.fromarray(np.ascontiguousarray(indices, dtype=np.uint8), "P")
        entries = self.GetPaletteEntries()
        image.putpalette(entries[:, 2::-1].reshape(-1).tolist())
        return image
    if kind in (KD_TYPE_RGB24, KD_TYPE_RGB32):
        return Image.fromarray(np.ascontiguousarray(self.array()[:, :, 2::-1]), "RGB")
    rgb = PKel()
    rgb.CreateImage(KD_TYPE_RGB24, self.GetImageWidth(), self.GetImageHeight())
    rgb.ConvertImage(self)
    return Image.fromarray(np.ascontiguousarray(rgb.array()[:, :, ::-1]), "RGB")


PKel.from_array = classmethod(_from_array)
PKel.save = _save
PKel.tobytes = _tobytes
PKel.to_pillow = _to_pillow
PKel.__reduce__ = _reduce
