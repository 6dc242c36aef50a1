#!/usr/bin/env python3
"""Writes the gallery script of `keldraw demo` to standard output.

The gallery is laid out and labelled here: each cell has a title (DejaVu Sans Bold) and,
at its foot, a caption in words that says what it shows (DejaVu Sans);
data/gallery.kds holds its output, which the build embeds in the program,
and a test checks that this generator still writes exactly that file:

    python3 tools/keldraw/make_gallery.py > data/gallery.kds
    build/release/keldraw render data/gallery.kds -o gallery.png   # have a look
"""
import math
import sys

out=[]
def w(*lines): out.extend(lines)
CAP=14  # the caption line under each cell's drawing
W,H=960,1272+10*CAP
w("# The keldraw gallery: every capability of the library on one picture.",
  "# Run it with `keldraw demo`; print it with `keldraw demo --script`.",
  "createimage 1 %d %d"%(W,H), "clear #1e2a33",
  "createsolidbrush panel #f7f5f0", "createsolidbrush labelink #1e2a33",
  'font label "DejaVu Sans:bold" 11', 'font caption "DejaVu Sans" 10',
  "createsolidbrush captionink #5a6570", "")
def panel(x,y,pw,ph,title,caption):
    w("# ---- "+title+": "+caption, "context main", "selectbrush panel",
      f"fillrect {x} {y} {x+pw} {y+ph+CAP}",
      "selectbrush labelink", f'text {x+4} {y+2} "{title}" label',
      "selectbrush captionink", f'text {x+4} {y+ph} "{caption}" caption')
# ---- Row A: formats
names=["1-BIT","24-BIT","4-BIT PAL","8-BIT PAL","4-BIT GREY","8-BIT GREY","16-BIT 555","16-BIT 565","32-BIT","48-BIT"]
formats=["black and white","true colour","16 colours","256 colours","16 greys","256 greys","5 bits a channel","green 6 bits","a spare byte","16-bit channels"]
def raw(t,h):
    r=int(h[1:3],16);g=int(h[3:5],16);b=int(h[5:7],16)
    if t==6: return str(((r>>3)<<10)|((g>>3)<<5)|(b>>3))
    if t==7: return str(((r>>3)<<11)|((g>>2)<<5)|(b>>3))
    return h
w("# ======== pixel formats: one picture drawn in each of the ten image types")
for t in range(10):
    x=8+t*95; y=8
    panel(x,y,89,120,names[t],formats[t])
    c=lambda h: raw(t,h)
    w("context fmt", f"createimage {t} 81 96", f"clear {c('#ffffff')}",
      f"createhatchbrush fh{t} 5 {c('#9fb8e0')} {c('#ffffff')}", f"selectbrush fh{t}", "fillrect 0 0 81 96",
      f"createsolidbrush fs{t} {c('#f0c040')}", f"selectbrush fs{t}", "fillrect 8 8 40 40",
      f"createpen fp{t} 9 0 {c('#d03030')} 64", f"selectpen fp{t}", "drawline 12 84 68 20",
      f"changepencolor {c('#208040')}", "drawline 12 20 68 84",
      f"createpen fq{t} 3 1 {c('#2040a0')} 0", f"selectpen fq{t}", "framerect 2 2 79 94",
      "context fmtwide", "createimage 1 81 96", "convertimage fmt", "context main", f"copyrect fmtwide {x+4} {y+18}")
# ---- Row B: brushes
w("# ======== brushes: solid, the six hatch styles, a pattern brush and its origin")
y=136+1*CAP
titles=["SOLID","HATCH 0","HATCH 1","HATCH 2","HATCH 3","HATCH 4","HATCH 5","PATTERN","ORIGIN 4 4"]
brushes=["one colour","horizontal lines","vertical lines","diagonals down","diagonals up","a cross","a diagonal cross","a tiled image","the tile moved"]
pw=101
w("context swatch","createimage 1 20 20","clear #fdf2d0","enablerepeat 1","createpen sw 8 0 #c0392b 64","selectpen sw","drawpixel 0 0","createpen sw2 4 0 #2c3e50 0","selectpen sw2","drawpixel 10 10","context main")
hatchcol=[("#1f77b4","#ffffff"),("#ff7f0e","#fff4e6"),("#2ca02c","#eefbe9"),("#d62728","#fdecec"),("#9467bd","#f3eefa"),("#8c564b","#f7efe9")]
for i,tt in enumerate(titles):
    x=8+i*(pw+5)
    panel(x,y,pw,110,tt,brushes[i])
    if i==0: w("createsolidbrush bsolid #3a6ea5","selectbrush bsolid")
    elif i<=6:
        f,b=hatchcol[i-1]; w(f"createhatchbrush bh{i-1} {i-1} {f} {b}", f"selectbrush bh{i-1}")
    elif i==7: w("createpatternbrush bpat swatch","selectbrush bpat")
    else: w("createpatternbrush bpat2 swatch","setorgpoint bpat2 4 4","selectbrush bpat2")
    w(f"fillrect {x+6} {y+18} {x+pw-6} {y+104}")
# ---- Row C: shields, texture, mask, repeat
w("# ======== shields: each kind of condition protects part of a colour chart from a hatch")
y=254+2*CAP
def chart(x,y):
    cols=["#e74c3c","#f39c12","#f1c40f","#2ecc71","#1abc9c","#3498db","#9b59b6","#f0f0f0","#a0a0a0","#505050"]
    for i,cc in enumerate(cols):
        w(f"createsolidbrush chart{i} {cc}", f"selectbrush chart{i}", f"fillrect {x} {y+i*9} {x+120} {y+i*9+9}")
shields=[("COLOR EXACT 2",["color #3498db","color #9b59b6"],"the hatch spares blue and purple"),
         ("TOLERANCE 50",["tolerance #2ecc71 50"],"it spares colours near green"),
         ("HUE 30 25",["hue 30 25"],"it spares orange and yellow hues"),
         ("LIGHTNESS 60 30",["lightness 60 30"],"it spares the dark grey"),
         ("GREY HUE 360",["hue 360"],"it spares the three greys")]
w("createhatchbrush paintover 2 #505050 #fff8e8")
for i,(tt,conds,what) in enumerate(shields):
    x=8+i*(182+5)
    panel(x,y,182,118,tt,what)
    w(f"# shield {i}")
    chart(x+8,y+20)
    for c in conds: w(f"addcondition sh{i} {c}")
    w(f"selectshield sh{i}","selectbrush paintover",f"fillrect {x+8} {y+20} {x+174} {y+110}","selectshield none")
    # legend strip: untouched chart on right
# ---- Row D: texture, mask, repeat, image pen, bitblt
y=380+3*CAP
w("# ======== textures, masks, repeat, an image pen and a masked block transfer")
panel(8,y,182,118,"TEXTURE","grey spots shade a fill and a line")
w("context grain","createimage 5 12 12","clear 0","createpen gspot 9 0 255 200","selectpen gspot","drawpixel 6 6","context main",
  "createtexture tex grain","createsolidbrush tb #8e44ad","selectbrush tb","selecttexture tex",f"fillrect 16 {y+20} 182 {y+110}",
  "createpen tline 10 0 #e67e22 0","selectpen tline",f"drawline 24 {y+100} 174 {y+30}","selecttexture none")
panel(195,y,182,118,"MASK","a tiled soft mask holds the fill")
w("context stencil","createimage 5 40 40","clear 0","createpen mblob 34 0 255 255","selectpen mblob","drawpixel 20 20","enablerepeat 1",
  "context main","selectmask stencil","createsolidbrush mb #c0392b","selectbrush mb",f"fillrect 203 {y+20} 369 {y+110}","selectmask none")
panel(382,y,182,118,"REPEAT","shapes wrap round a tile's edges")
w("context wrap","createimage 1 40 40","clear #eaf2f8","enablerepeat 1","createpen wring 16 0 #2874a6 96","selectpen wring",
  "drawline -10 30 50 10","createpen wdot 6 1 #f1c40f 0","selectpen wdot","drawpixel 39 39",
  "context main","createpatternbrush wrapb wrap","selectbrush wrapb",f"fillrect 390 {y+20} 556 {y+110}")
panel(569,y,182,118,"IMAGE PEN","hatch colours in a soft stamp")
w("context ipc","createimage 1 15 15","createhatchbrush iph 3 #e74c3c #f1c40f","selectbrush iph","fillrect",
  "context ips","createimage 5 15 15","clear 255","createpen ipd 15 0 0 200","selectpen ipd","drawpixel 7 7",
  "context main","createimagepen ipen ipc ips","selectpen ipen")
pts=[]
for k in range(9):
    pts.append((int(590+k*18), int(y+65+28*math.sin(k*0.8))))
w("dostroke ipen "+" ".join(f"{a} {b}" for a,b in pts))
panel(756,y,196,118,"BITBLT","a sprite copied under its soft mask")
w("context sprite","createimage 1 56 56","createsolidbrush spb #27ae60","selectbrush spb","fillrect",
  "createpen spe 8 0 #ffffff 0","selectpen spe","drawpixel 19 22","drawpixel 37 22","createpen spm 4 0 #145a32 0","selectpen spm","drawline 18 38 38 38",
  "context spmask","createimage 5 56 56","clear 0","createpen spmb 50 0 255 64","selectpen spmb","drawpixel 28 28",
  "context sprite","selectmask spmask","context main",
  "createhatchbrush blitbg 0 #7f8c8d #ecf0f1","selectbrush blitbg",f"fillrect 764 {y+20} 944 {y+110}",
  f"bitblt 770 {y+30} 56 56 sprite 0 0",f"bitblt 826 {y+40} 56 56 sprite 0 0",f"bitblt 882 {y+30} 56 56 sprite 0 0")
# ---- Row E: pens
y=506+4*CAP
w("# ======== pens: shapes, library shapes, feathers, dash styles, lines, polylines, frames, strokes")
panel(8,y,300,118,"PEN SHAPES 0-5","a circle, a square and four flat ellipses")
for s in range(6):
    x=22+s*48
    w(f"createpen ps{s} 16 {s} #2c3e50 0", f"selectpen ps{s}", f"drawpixel {x} {y+36}", f"drawline {x-8} {y+70} {x+8} {y+100}")
panel(313,y,300,118,"LIBRARY SHAPES","twelve stamps of the shape library")
w("loadshape data/_default.shp")
for k in range(12):
    x=330+(k%6)*46; yy=y+40+(k//6)*44
    w(f"createpen pl{k} 30 {10+k} #16a085 0", f"selectpen pl{k}", f"drawpixel {x} {yy}")
panel(618,y,334,118,"FEATHER 0 64 128 192 255","one pen, its edge ever softer")
for i,f in enumerate([0,64,128,192,255]):
    x=645+i*64
    w(f"createpen pf{i} 26 0 #e74c3c {f}", f"selectpen pf{i}", f"drawline {x} {y+36} {x} {y+100}")
y=630+5*CAP
panel(8,y,230,122,"DASH STYLES 0-4","solid, dash, dot, dash-dot, dash-dot-dot")
w("createpen pd 3 0 #2c3e50 0","selectpen pd")
for s in range(5):
    w(f"setlinestyle {s}", f"drawline 20 {y+28+s*20} 226 {y+28+s*20}")
w("setlinestyle 0")
panel(243,y,230,122,"LINES SUB-PIXEL","thin lines placed in eighths of a pixel")
w("context fine","createimage 1 214 98","clear #f7f5f0","enableantialias 1","createpen hair 2 0 #1f618d 0","selectpen hair")
for k in range(12):
    a=k*math.pi/2/11
    w(f"drawline 32 {8*92} {round(8*(6+200*math.cos(a)))} {round(8*(92-88*math.sin(a)))}")
w("context main", f"copyrect fine 251 {y+20}")
panel(478,y,230,122,"POLYLINE FRAMES","a star drawn as one path; nested frames")
w("createpen pp 3 0 #8e44ad 0","selectpen pp")
cx,cy=540,y+72
star=[]
for k in range(11):
    r=42 if k%2==0 else 18
    a=-math.pi/2+k*math.pi/5
    star.append((round(cx+r*math.cos(a)),round(cy+r*math.sin(a))))
w("drawpolyline "+" ".join(f"{a} {b}" for a,b in star))
w("createpen pr 4 1 #d35400 0","selectpen pr")
for k in range(4):
    w(f"framerect {604+k*9} {y+24+k*9} {700-k*9} {y+114-k*9}")
panel(713,y,239,122,"STROKES","a soft pen stamped along a spiral")
w("createpen pk 10 0 #2980b9 160")
spiral=[]
for k in range(40):
    a=k*0.45; r=4+k*1.05
    spiral.append((round(832+r*math.cos(a)),round(y+72+r*math.sin(a)*0.95)))
w("dostroke pk "+" ".join(f"{a} {b}" for a,b in spiral))
y=758+6*CAP
w("# ======== shaped fills: ellipses, triangles, polygons and flood fills")
panel(8,y,230,122,"ELLIPSES","filled, hatched, outlined and dashed")
w("createsolidbrush el1 #f5b041","selectbrush el1",f"fillellipse 20 {y+22} 110 {y+112}",
  "createhatchbrush el2 5 #6c3483 #f5eef8","selectbrush el2",f"fillellipse 120 {y+22} 230 {y+66}",
  "createpen elp 3 0 #1b4f72 0","selectpen elp",f"frameellipse 120 {y+70} 230 {y+114}",
  "createpen elq 2 0 #7b241c 0","selectpen elq","setlinestyle 1",f"frameellipse 40 {y+42} 90 {y+92}","setlinestyle 0")
panel(243,y,230,122,"TRIANGLES POLYGONS","a triangle; a star filled even-odd")
w("createsolidbrush tri #48c9b0","selectbrush tri",f"filltriangle 255 {y+112} 300 {y+22} 345 {y+112}",
  "createhatchbrush star 5 #c0392b #f5b7b1","selectbrush star","selectpen none")
star=[]
for k in range(5):
    a_=-math.pi/2+k*4*math.pi/5
    star.append((round(410+48*math.cos(a_)),round(y+70+48*math.sin(a_))))
w("fillpolygon "+" ".join(f"{p} {q}" for p,q in star))
panel(478,y,230,122,"FLOOD FILL","six outlined regions, each filled")
w("createpen outline 2 1 #2c3e50 0","selectpen outline",
  f"framerect 490 {y+20} 700 {y+114}",
  f"drawline 560 {y+20} 560 {y+114}", f"drawline 630 {y+20} 630 {y+114}",
  f"drawpolyline 496 {y+104} 525 {y+32} 554 {y+104} 496 {y+104}",
  f"framerect 574 {y+40} 616 {y+94}",
  f"drawpolyline 636 {y+67} 665 {y+30} 694 {y+67} 665 {y+104} 636 {y+67}")
fills=[(4,"#1abc9c","#e8f8f5",(525,y+80)),(3,"#e67e22","#fdebd0",(496,y+30)),(5,"#8e44ad","#f4ecf7",(595,y+67)),
       (0,"#c0392b","#fadbd8",(570,y+30)),(2,"#2980b9","#d6eaf8",(665,y+67)),(1,"#27ae60","#d5f5e3",(640,y+30))]
w("selectpen none")
for i,(st,f,b,(sx,sy)) in enumerate(fills):
    w(f"createhatchbrush ff{i} {st} {f} {b}", f"selectbrush ff{i}", f"floodfill {sx} {sy} 0")
panel(713,y,239,122,"FLOOD TOLERANCE 0 24 64","a wider tolerance fills more bands")
for row in range(3):
    yy=y+20+row*32
    for k in range(14):
        g=0x30+k*10
        w(f"createsolidbrush band{k} #{g:02x}{min(255,g+0x20):02x}{min(255,g+0x50):02x}", f"selectbrush band{k}",
          f"fillrect {721+k*16} {yy} {721+k*16+16} {yy+28}")
for row,tol in enumerate([0,24,64]):
    yy=y+20+row*32
    w(f"createhatchbrush tol{row} 3 #c0392b #f9e79f", f"selectbrush tol{row}", f"floodfill 725 {yy+10} {tol}")
# ---- Row G: text
y=886+7*CAP
w("# ======== text: shaped and anti-aliased in six pixel formats, painted with a hatch brush;",
  "# a shield protects the blue band, a texture shades the second line",
  'font big "DejaVu Sans:bold" 32', 'font serif "DejaVu Serif:bold" 19', 'font sans "DejaVu Sans" 15',
  "context shade", "createimage 5 8 8", "clear 255", "createhatchbrush shadeh 3 110 255", "selectbrush shadeh",
  "fillrect", "context main")
for i,t in enumerate([0,2,5,7,1,9]):
    x=8+i*(153+5)
    # The band's colour has no match among two colours: it turns white, and nothing is spared.
    panel(x,y,153,118,"TEXT "+names[t],
          "the band turns white" if t==0 else "a shield spares the pale band")
    c=lambda h: raw(t,h)
    w("context tx", f"createimage {t} 145 92", f"clear {c('#ffffff')}",
      f"createsolidbrush txband{t} {c('#bcd7f0')}", f"selectbrush txband{t}", "fillrect 0 24 145 38",
      f"addcondition txsh{t} tolerance #bcd7f0 56", f"selectshield txsh{t}",
      f"createhatchbrush txh{t} 4 {c('#e74c3c')} {c('#1f4e79')}", f"selectbrush txh{t}",
      'text 4 2 "Kel AV" big', f"createtexture txtx{t} shade", f"selecttexture txtx{t}",
      'text 5 44 "draws text" serif', "selecttexture none", 'text 5 70 "fi ΑΩ" sans', 'text 84 70 "שלום" sans',
      "selectshield none",
      "context txwide", "createimage 1 145 92", "convertimage tx", "context main", f"copyrect txwide {x+4} {y+18}")
# ---- Row H: anti-aliased paths
y=1012+8*CAP
w("# ======== anti-aliased paths: curves, joins, caps, dashes, transforms, and one path through",
  "# a hatch brush, a shield and a texture")
def at(i): return 8+i*(153+5)
# Curves: a heart of cubics, an even-odd star and an arc, filled.
x=at(0); panel(x,y,153,118,"PATH CURVES","a heart, a star, a pie, a ring")
w("path heart", "pathdata heart \"M 30 14 C 30 8 24 4 17 4 C 7 4 6 15 6 17 C 6 28 18 36 30 46 "
  "C 42 36 54 28 54 17 C 54 15 53 4 43 4 C 36 4 30 8 30 14 Z\"",
  f"pathtranslate heart {x+6} {y+40}", "createsolidbrush pheart #d04a3a", "selectbrush pheart",
  "fillpath heart",
  "path star", "pathdata star \"M 24 0 L 38 44 L 1 17 H 47 L 10 44 Z\"", f"pathtranslate star {x+58} {y+24}",
  "createsolidbrush pstar #2f6db5", "selectbrush pstar", "fillpath star evenodd",
  "path pie", f"pathmove pie {x+128} {y+58}", f"pathline pie {x+128} {y+28}",
  f"patharc pie 22 22 0 1 1 {x+106.5} {y+60}", "pathclose pie",
  "createsolidbrush ppie #e8a33a", "selectbrush ppie", "fillpath pie nonzero 220",
  "path ring", f"pathellipse ring {x+122} {y+92} 16 9.5", f"pathellipse ring {x+122} {y+92} 9 4.5",
  "createsolidbrush pring #3a9a5a", "selectbrush pring", "fillpath ring evenodd")
# Joins: the same zigzag mitred, rounded and bevelled, its centre line a hairline.
x=at(1); panel(x,y,153,118,"JOINS","mitred, round and bevelled")
for k,(join,col) in enumerate([("miter","#2f6db5"),("round","#d04a3a"),("bevel","#3a9a5a")]):
    yy=y+34+k*28
    w(f"path zig{k}", f"pathdata zig{k} \"M {x+12} {yy+8} l 22 -14 l 14 20 l 24 -18 l 10 14 l 36 -2 l 14 10\"",
      f"createsolidbrush pz{k} {col}", f"selectbrush pz{k}", f"strokepath zig{k} 9 {join}",
      "createsolidbrush phair #f7f5f0", "selectbrush phair", f"strokepath zig{k} 0")
# Caps: butt, round and square ends of the same line, its centre line a hairline.
x=at(2); panel(x,y,153,118,"CAPS","butt, round and square ends")
for k,(cap,col) in enumerate([("butt","#2f6db5"),("round","#d04a3a"),("square","#3a9a5a")]):
    yy=y+36+k*28
    w(f"path cap{k}", f"pathmove cap{k} {x+24} {yy}", f"pathcubic cap{k} {x+60} {yy-14} {x+90} {yy+14} {x+128} {yy}",
      f"createsolidbrush pc{k} {col}", f"selectbrush pc{k}", f"strokepath cap{k} 14 round {cap}",
      "selectbrush phair", f"strokepath cap{k} 0")
# Dashes: around an ellipse, dots along a wave, and dashes turning corners.
x=at(3); panel(x,y,153,118,"DASHES","dashes round corners, curves")
w("path dring", f"pathellipse dring {x+42} {y+50} 30 22", "createsolidbrush pd1 #2f6db5", "selectbrush pd1",
  "strokepath dring 5 miter butt 4 dash 9 5",
  "path dwave", f"pathmove dwave {x+84} {y+40}", f"pathcubic dwave {x+104} {y+10} {x+124} {y+70} {x+144} {y+30}",
  "createsolidbrush pd2 #d04a3a", "selectbrush pd2", "strokepath dwave 6 round round dash 0 9",
  "path dzig", f"pathdata dzig \"M {x+12} {y+106} l 30 -20 l 30 20 l 30 -20 l 36 18\"",
  "createsolidbrush pd3 #3a9a5a", "selectbrush pd3", "strokepath dzig 4 miter square 4 dash 14 6 2 6 offset 3")
# Transforms: one rounded square turned in steps with opacity, and a skewed ellipse.
x=at(4); panel(x,y,153,118,"TRANSFORMS","turned, scaled and skewed")
for k,col in enumerate(["#2f6db5","#d04a3a","#e8a33a","#3a9a5a"]):
    w(f"path tr{k}", f"pathroundrect tr{k} -22 -22 22 22 7 7", f"pathrotate tr{k} {k*22.5}",
      f"pathscale tr{k} {1-k*0.12}", f"pathtranslate tr{k} {x+50} {y+66}",
      f"createsolidbrush pt{k} {col}", f"selectbrush pt{k}", f"fillpath tr{k} nonzero 150")
w("path skew", "pathellipse skew 0 0 20 28", "pathtransform skew 1 0 -0.6 1 0 0",
  f"pathtranslate skew {x+118} {y+66}", "selectbrush pd1", "strokepath skew 3")
# One path through a hatch brush (with a shield protecting the blue band) and a texture.
x=at(5); panel(x,y,153,118,"SHIELD, TEXTURE","hatch under a shield; texture")
w("createsolidbrush pband #bcd7f0", "selectbrush pband", f"fillrect {x+4} {y+52} {x+149} {y+68}",
  "path bst", "pathdata bst \"M 36 0 L 47 24 L 72 27 L 53 44 L 58 70 L 36 57 L 14 70 L 19 44 L 0 27 L 25 24 Z\"",
  f"pathtranslate bst {x+4} {y+24}", "addcondition pshield tolerance #bcd7f0 40", "selectshield pshield",
  "createhatchbrush phatch 4 #d04a3a #f7f0d8", "selectbrush phatch", "fillpath bst", "selectshield none",
  "path bst2", "pathdata bst2 \"M 36 0 L 47 24 L 72 27 L 53 44 L 58 70 L 36 57 L 14 70 L 19 44 L 0 27 L 25 24 Z\"",
  f"pathtranslate bst2 {x+74} {y+24}", "createtexture ptex shade", "selecttexture ptex",
  "createsolidbrush pdeep #1f4e79", "selectbrush pdeep", "fillpath bst2", "strokepath bst 2.5 round",
  "selecttexture none")
# ---- Row I: transparency and paints
y=1138+9*CAP
w("# ======== transparency and paints: gradients of each kind; a transparent layer of text and",
  "# shapes composited over a photo-like picture by six operators and blend modes")
panel(8,y,310,126,"GRADIENTS","linear, radial reflected, conic")
w("gradient glin linear 0 0 94 100", "stop glin 0 #1f4e79", "stop glin 0.5 #f1c40f", "stop glin 1 #c0392b",
  f"gradientmatrix glin 1 0 0 1 16 {y+20}", f"fillgradient glin 16 {y+20} 110 {y+120}",
  f"gradient grad radial {175} {y+58} 4 {165} {y+70} 50 reflect", "stop grad 0 #ffffff", "stop grad 0.6 #48c9b0",
  "stop grad 1 #1b4f72", f"fillgradient grad 116 {y+20} 210 {y+120}",
  f"gradient gcon conic 263 {y+70} -90", "stop gcon 0 #e74c3c", "stop gcon 0.33 #f1c40f", "stop gcon 0.66 #3498db",
  "stop gcon 1 #e74c3c", f"fillgradient gcon 216 {y+20} 310 {y+120}")
modes=["over","multiply","screen","overlay","difference","soft-light"]
panel(323,y,629,126,"LAYER: OVER MULTIPLY SCREEN OVERLAY DIFFERENCE SOFT-LIGHT",
      "one transparent layer of a band, dots and a word over the same picture")
# The picture: a sky, a sun that fades out, hills and a hatched field, 99 x 100.
w("context photo","createimage 1 99 100",
  "gradient sky linear 0 0 0 70","stop sky 0 #2e5c8a","stop sky 1 #f5cba7","fillgradient sky",
  "gradient sun radial 70 34 0 70 34 30","stop sun 0 #fff8dcff","stop sun 0.4 #f9e79fc0","stop sun 1 #f9e79f00",
  "fillgradient sun","createsolidbrush hill #1e8449","selectbrush hill","fillellipse -30 58 70 140",
  "createsolidbrush hill2 #7dcea0","selectbrush hill2","fillellipse 30 66 140 150",
  "createhatchbrush field 2 #145a32 #52be80","selectbrush field","fillrect 0 88 99 100",
  # The layer: transparent, a half-transparent band, a ring of dots and a word.
  "context layer","createimage 10 99 100",
  "gradient band linear 0 30 99 70","stop band 0 #e74c3c00","stop band 0.5 #e74c3ce0","stop band 1 #8e44ad00",
  "fillgradient band 0 30 99 70","createsolidbrush dots #ffffffa0","selectbrush dots")
for k in range(8):
    a=k*math.pi/4
    cx=round(49+30*math.cos(a)); cy=round(50+30*math.sin(a))
    w(f"fillellipse {cx-7} {cy-7} {cx+7} {cy+7}")
w('font layerfont "DejaVu Sans:bold" 26', "createsolidbrush word #1b2631d0", "selectbrush word",
  'text 20 34 "Kel" layerfont', "context main")
for i,m in enumerate(modes):
    x=331+i*104
    w(f"copyrect photo {x} {y+20}", f"composite layer {x} {y+20} {m}")
w("", "savedibimage gallery.png")
sys.stdout.write("\n".join(out)+"\n")
