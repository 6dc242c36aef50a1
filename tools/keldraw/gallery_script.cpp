// The gallery script of `keldraw demo`: every capability of the library on one picture,
// labelled with a small stroke font drawn by polylines. make_gallery.py writes it.
#include "keldraw/cli.h"

namespace kdhost {

// Returns the whole demo drawing as one constant script, and draws nothing itself: whoever
// receives the text has to run it line by line. The script builds a 960 by 888 picture cell by
// cell, painting a panel and a label in the main context, preparing helper images in named
// contexts and then copying them in or using them as brushes, masks or pens. Order matters,
// because names and selections carry over from one cell to the next. Shields, textures, masks and
// line styles are therefore reset after use, outlines precede the flood fills they bound, and
// saving comes last.
const char* GalleryScript() {
  // The literal has static storage, so callers must not free or modify it. Being raw, it ends at
  // the first parenthesis followed by the word gallery and a quote, so the script must not contain
  // that sequence; a C++ comment placed inside would become script text. The 16-bit cells give
  // colours as packed numbers, not hex: #f0c040 has 5-bit parts 30, 24 and 8, so 555 needs 30*1024
  // + 24*32 + 8 = 31496, while 565 has a 6-bit green of 48 and needs 30*2048 + 48*32 + 8 = 62984.
  // Changing a shared colour means recomputing both.
  return R"gallery(# The keldraw gallery: every capability of the library on one picture.
# Run it with `keldraw demo`; print it with `keldraw demo --script`.
createimage 1 960 888
clear #1e2a33
createsolidbrush panel #f7f5f0
createpen label 1 1 #1e2a33 0

# ======== pixel formats: one picture drawn in each of the ten image types
# ---- 1-BIT
context main
selectbrush panel
fillrect 8 8 97 128
selectpen label
drawpolyline 14 14 15 12 15 21
drawpolyline 14 21 16 21
drawpolyline 22 16 24 16
drawpolyline 28 21 28 12 32 12 34 14 34 15 32 16 28 16
drawpolyline 32 16 34 18 34 20 32 21 28 21
drawpolyline 38 12 40 12
drawpolyline 39 12 39 21
drawpolyline 38 21 40 21
drawpolyline 44 12 50 12
drawpolyline 47 12 47 21
context fmt
createimage 0 81 96
clear #ffffff
createhatchbrush fh0 5 #9fb8e0 #ffffff
selectbrush fh0
fillrect 0 0 81 96
createsolidbrush fs0 #f0c040
selectbrush fs0
fillrect 8 8 40 40
createpen fp0 9 0 #d03030 64
selectpen fp0
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq0 3 1 #2040a0 0
selectpen fq0
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 12 26
# ---- 24-BIT
context main
selectbrush panel
fillrect 103 8 192 128
selectpen label
drawpolyline 107 12 113 12 113 16 107 16 107 21 113 21
drawpolyline 115 12 115 16 121 16
drawpolyline 121 12 121 21
drawpolyline 124 16 128 16
drawpolyline 131 21 131 12 136 12 137 14 137 15 136 16 131 16
drawpolyline 136 16 137 18 137 20 136 21 131 21
drawpolyline 140 12 144 12
drawpolyline 142 12 142 21
drawpolyline 140 21 144 21
drawpolyline 147 12 153 12
drawpolyline 150 12 150 21
context fmt
createimage 1 81 96
clear #ffffff
createhatchbrush fh1 5 #9fb8e0 #ffffff
selectbrush fh1
fillrect 0 0 81 96
createsolidbrush fs1 #f0c040
selectbrush fs1
fillrect 8 8 40 40
createpen fp1 9 0 #d03030 64
selectpen fp1
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq1 3 1 #2040a0 0
selectpen fq1
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 107 26
# ---- 4-BIT PAL
context main
selectbrush panel
fillrect 198 8 287 128
selectpen label
drawpolyline 202 12 202 16 208 16
drawpolyline 208 12 208 21
drawpolyline 212 16 214 16
drawpolyline 218 21 218 12 222 12 224 14 224 15 222 16 218 16
drawpolyline 222 16 224 18 224 20 222 21 218 21
drawpolyline 228 12 230 12
drawpolyline 229 12 229 21
drawpolyline 228 21 230 21
drawpolyline 234 12 240 12
drawpolyline 237 12 237 21
drawpolyline 250 21 250 12 256 12 256 16 250 16
drawpolyline 258 21 258 15 261 12 264 15 264 21
drawpolyline 258 18 264 18
drawpolyline 266 12 266 21 272 21
context fmt
createimage 2 81 96
clear #ffffff
createhatchbrush fh2 5 #9fb8e0 #ffffff
selectbrush fh2
fillrect 0 0 81 96
createsolidbrush fs2 #f0c040
selectbrush fs2
fillrect 8 8 40 40
createpen fp2 9 0 #d03030 64
selectpen fp2
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq2 3 1 #2040a0 0
selectpen fq2
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 202 26
# ---- 8-BIT PAL
context main
selectbrush panel
fillrect 293 8 382 128
selectpen label
drawpolyline 297 12 303 12 303 21 297 21 297 12
drawpolyline 297 16 303 16
drawpolyline 306 16 310 16
drawpolyline 313 21 313 12 318 12 319 14 319 15 318 16 313 16
drawpolyline 318 16 319 18 319 20 318 21 313 21
drawpolyline 322 12 326 12
drawpolyline 324 12 324 21
drawpolyline 322 21 326 21
drawpolyline 329 12 335 12
drawpolyline 332 12 332 21
drawpolyline 345 21 345 12 351 12 351 16 345 16
drawpolyline 353 21 353 15 356 12 359 15 359 21
drawpolyline 353 18 359 18
drawpolyline 361 12 361 21 367 21
context fmt
createimage 3 81 96
clear #ffffff
createhatchbrush fh3 5 #9fb8e0 #ffffff
selectbrush fh3
fillrect 0 0 81 96
createsolidbrush fs3 #f0c040
selectbrush fs3
fillrect 8 8 40 40
createpen fp3 9 0 #d03030 64
selectpen fp3
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq3 3 1 #2040a0 0
selectpen fq3
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 297 26
# ---- 4-BIT GREY
context main
selectbrush panel
fillrect 388 8 477 128
selectpen label
drawpolyline 392 12 392 16 398 16
drawpolyline 398 12 398 21
drawpolyline 402 16 404 16
drawpolyline 408 21 408 12 412 12 414 14 414 15 412 16 408 16
drawpolyline 412 16 414 18 414 20 412 21 408 21
drawpolyline 418 12 420 12
drawpolyline 419 12 419 21
drawpolyline 418 21 420 21
drawpolyline 424 12 430 12
drawpolyline 427 12 427 21
drawpolyline 446 12 440 12 440 21 446 21 446 16 443 16
drawpolyline 448 21 448 12 454 12 454 16 448 16
drawpolyline 450 16 454 21
drawpolyline 462 12 456 12 456 21 462 21
drawpolyline 456 16 460 16
drawpolyline 464 12 467 16 470 12
drawpolyline 467 16 467 21
context fmt
createimage 4 81 96
clear #ffffff
createhatchbrush fh4 5 #9fb8e0 #ffffff
selectbrush fh4
fillrect 0 0 81 96
createsolidbrush fs4 #f0c040
selectbrush fs4
fillrect 8 8 40 40
createpen fp4 9 0 #d03030 64
selectpen fp4
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq4 3 1 #2040a0 0
selectpen fq4
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 392 26
# ---- 8-BIT GREY
context main
selectbrush panel
fillrect 483 8 572 128
selectpen label
drawpolyline 487 12 493 12 493 21 487 21 487 12
drawpolyline 487 16 493 16
drawpolyline 496 16 500 16
drawpolyline 503 21 503 12 508 12 509 14 509 15 508 16 503 16
drawpolyline 508 16 509 18 509 20 508 21 503 21
drawpolyline 512 12 516 12
drawpolyline 514 12 514 21
drawpolyline 512 21 516 21
drawpolyline 519 12 525 12
drawpolyline 522 12 522 21
drawpolyline 541 12 535 12 535 21 541 21 541 16 538 16
drawpolyline 543 21 543 12 549 12 549 16 543 16
drawpolyline 544 16 549 21
drawpolyline 557 12 551 12 551 21 557 21
drawpolyline 551 16 556 16
drawpolyline 559 12 562 16 565 12
drawpolyline 562 16 562 21
context fmt
createimage 5 81 96
clear #ffffff
createhatchbrush fh5 5 #9fb8e0 #ffffff
selectbrush fh5
fillrect 0 0 81 96
createsolidbrush fs5 #f0c040
selectbrush fs5
fillrect 8 8 40 40
createpen fp5 9 0 #d03030 64
selectpen fp5
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq5 3 1 #2040a0 0
selectpen fq5
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 487 26
# ---- 16-BIT 555
context main
selectbrush panel
fillrect 578 8 667 128
selectpen label
drawpolyline 584 14 585 12 585 21
drawpolyline 584 21 586 21
drawpolyline 596 12 590 12 590 21 596 21 596 16 590 16
drawpolyline 600 16 602 16
drawpolyline 606 21 606 12 610 12 612 14 612 15 610 16 606 16
drawpolyline 610 16 612 18 612 20 610 21 606 21
drawpolyline 616 12 618 12
drawpolyline 617 12 617 21
drawpolyline 616 21 618 21
drawpolyline 622 12 628 12
drawpolyline 625 12 625 21
drawpolyline 644 12 638 12 638 16 644 16 644 21 638 21
drawpolyline 652 12 646 12 646 16 652 16 652 21 646 21
drawpolyline 660 12 654 12 654 16 660 16 660 21 654 21
context fmt
createimage 6 81 96
clear 32767
createhatchbrush fh6 5 20220 32767
selectbrush fh6
fillrect 0 0 81 96
createsolidbrush fs6 31496
selectbrush fs6
fillrect 8 8 40 40
createpen fp6 9 0 26822 64
selectpen fp6
drawline 12 84 68 20
changepencolor 4616
drawline 12 20 68 84
createpen fq6 3 1 4372 0
selectpen fq6
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 582 26
# ---- 16-BIT 565
context main
selectbrush panel
fillrect 673 8 762 128
selectpen label
drawpolyline 678 14 680 12 680 21
drawpolyline 678 21 682 21
drawpolyline 691 12 685 12 685 21 691 21 691 16 685 16
drawpolyline 694 16 698 16
drawpolyline 701 21 701 12 706 12 707 14 707 15 706 16 701 16
drawpolyline 706 16 707 18 707 20 706 21 701 21
drawpolyline 710 12 714 12
drawpolyline 712 12 712 21
drawpolyline 710 21 714 21
drawpolyline 717 12 723 12
drawpolyline 720 12 720 21
drawpolyline 739 12 733 12 733 16 739 16 739 21 733 21
drawpolyline 747 12 741 12 741 21 747 21 747 16 741 16
drawpolyline 755 12 749 12 749 16 755 16 755 21 749 21
context fmt
createimage 7 81 96
clear 65535
createhatchbrush fh7 5 40412 65535
selectbrush fh7
fillrect 0 0 81 96
createsolidbrush fs7 62984
selectbrush fs7
fillrect 8 8 40 40
createpen fp7 9 0 53638 64
selectpen fp7
drawline 12 84 68 20
changepencolor 9224
drawline 12 20 68 84
createpen fq7 3 1 8724 0
selectpen fq7
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 677 26
# ---- 32-BIT
context main
selectbrush panel
fillrect 768 8 857 128
selectpen label
drawpolyline 772 12 778 12 778 21 772 21
drawpolyline 774 16 778 16
drawpolyline 780 12 786 12 786 16 780 16 780 21 786 21
drawpolyline 790 16 792 16
drawpolyline 796 21 796 12 800 12 802 14 802 15 800 16 796 16
drawpolyline 800 16 802 18 802 20 800 21 796 21
drawpolyline 806 12 808 12
drawpolyline 807 12 807 21
drawpolyline 806 21 808 21
drawpolyline 812 12 818 12
drawpolyline 815 12 815 21
context fmt
createimage 8 81 96
clear #ffffff
createhatchbrush fh8 5 #9fb8e0 #ffffff
selectbrush fh8
fillrect 0 0 81 96
createsolidbrush fs8 #f0c040
selectbrush fs8
fillrect 8 8 40 40
createpen fp8 9 0 #d03030 64
selectpen fp8
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq8 3 1 #2040a0 0
selectpen fq8
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 772 26
# ---- 48-BIT
context main
selectbrush panel
fillrect 863 8 952 128
selectpen label
drawpolyline 867 12 867 16 873 16
drawpolyline 873 12 873 21
drawpolyline 875 12 881 12 881 21 875 21 875 12
drawpolyline 875 16 881 16
drawpolyline 884 16 888 16
drawpolyline 891 21 891 12 896 12 897 14 897 15 896 16 891 16
drawpolyline 896 16 897 18 897 20 896 21 891 21
drawpolyline 900 12 904 12
drawpolyline 902 12 902 21
drawpolyline 900 21 904 21
drawpolyline 907 12 913 12
drawpolyline 910 12 910 21
context fmt
createimage 9 81 96
clear #ffffff
createhatchbrush fh9 5 #9fb8e0 #ffffff
selectbrush fh9
fillrect 0 0 81 96
createsolidbrush fs9 #f0c040
selectbrush fs9
fillrect 8 8 40 40
createpen fp9 9 0 #d03030 64
selectpen fp9
drawline 12 84 68 20
changepencolor #208040
drawline 12 20 68 84
createpen fq9 3 1 #2040a0 0
selectpen fq9
framerect 2 2 79 94
context fmtwide
createimage 1 81 96
convertimage fmt
context main
copyrect fmtwide 867 26
# ======== brushes: solid, the six hatch styles, a pattern brush and its origin
context swatch
createimage 1 20 20
clear #fdf2d0
enablerepeat 1
createpen sw 8 0 #c0392b 64
selectpen sw
drawpixel 0 0
createpen sw2 4 0 #2c3e50 0
selectpen sw2
drawpixel 10 10
context main
# ---- SOLID
context main
selectbrush panel
fillrect 8 136 109 246
selectpen label
drawpolyline 18 140 12 140 12 144 18 144 18 149 12 149
drawpolyline 20 140 26 140 26 149 20 149 20 140
drawpolyline 28 140 28 149 34 149
drawpolyline 38 140 40 140
drawpolyline 39 140 39 149
drawpolyline 38 149 40 149
drawpolyline 44 140 44 149 48 149 50 148 50 142 48 140 44 140
createsolidbrush bsolid #3a6ea5
selectbrush bsolid
fillrect 14 154 103 240
# ---- HATCH 0
context main
selectbrush panel
fillrect 114 136 215 246
selectpen label
drawpolyline 118 140 118 149
drawpolyline 124 140 124 149
drawpolyline 118 144 124 144
drawpolyline 126 149 126 143 129 140 132 143 132 149
drawpolyline 126 146 132 146
drawpolyline 134 140 140 140
drawpolyline 137 140 137 149
drawpolyline 148 140 142 140 142 149 148 149
drawpolyline 150 140 150 149
drawpolyline 156 140 156 149
drawpolyline 150 144 156 144
drawpolyline 166 140 172 140 172 149 166 149 166 140
drawpolyline 172 140 166 149
createhatchbrush bh0 0 #1f77b4 #ffffff
selectbrush bh0
fillrect 120 154 209 240
# ---- HATCH 1
context main
selectbrush panel
fillrect 220 136 321 246
selectpen label
drawpolyline 224 140 224 149
drawpolyline 230 140 230 149
drawpolyline 224 144 230 144
drawpolyline 232 149 232 143 235 140 238 143 238 149
drawpolyline 232 146 238 146
drawpolyline 240 140 246 140
drawpolyline 243 140 243 149
drawpolyline 254 140 248 140 248 149 254 149
drawpolyline 256 140 256 149
drawpolyline 262 140 262 149
drawpolyline 256 144 262 144
drawpolyline 274 142 275 140 275 149
drawpolyline 274 149 276 149
createhatchbrush bh1 1 #ff7f0e #fff4e6
selectbrush bh1
fillrect 226 154 315 240
# ---- HATCH 2
context main
selectbrush panel
fillrect 326 136 427 246
selectpen label
drawpolyline 330 140 330 149
drawpolyline 336 140 336 149
drawpolyline 330 144 336 144
drawpolyline 338 149 338 143 341 140 344 143 344 149
drawpolyline 338 146 344 146
drawpolyline 346 140 352 140
drawpolyline 349 140 349 149
drawpolyline 360 140 354 140 354 149 360 149
drawpolyline 362 140 362 149
drawpolyline 368 140 368 149
drawpolyline 362 144 368 144
drawpolyline 378 140 384 140 384 144 378 144 378 149 384 149
createhatchbrush bh2 2 #2ca02c #eefbe9
selectbrush bh2
fillrect 332 154 421 240
# ---- HATCH 3
context main
selectbrush panel
fillrect 432 136 533 246
selectpen label
drawpolyline 436 140 436 149
drawpolyline 442 140 442 149
drawpolyline 436 144 442 144
drawpolyline 444 149 444 143 447 140 450 143 450 149
drawpolyline 444 146 450 146
drawpolyline 452 140 458 140
drawpolyline 455 140 455 149
drawpolyline 466 140 460 140 460 149 466 149
drawpolyline 468 140 468 149
drawpolyline 474 140 474 149
drawpolyline 468 144 474 144
drawpolyline 484 140 490 140 490 149 484 149
drawpolyline 486 144 490 144
createhatchbrush bh3 3 #d62728 #fdecec
selectbrush bh3
fillrect 438 154 527 240
# ---- HATCH 4
context main
selectbrush panel
fillrect 538 136 639 246
selectpen label
drawpolyline 542 140 542 149
drawpolyline 548 140 548 149
drawpolyline 542 144 548 144
drawpolyline 550 149 550 143 553 140 556 143 556 149
drawpolyline 550 146 556 146
drawpolyline 558 140 564 140
drawpolyline 561 140 561 149
drawpolyline 572 140 566 140 566 149 572 149
drawpolyline 574 140 574 149
drawpolyline 580 140 580 149
drawpolyline 574 144 580 144
drawpolyline 590 140 590 144 596 144
drawpolyline 596 140 596 149
createhatchbrush bh4 4 #9467bd #f3eefa
selectbrush bh4
fillrect 544 154 633 240
# ---- HATCH 5
context main
selectbrush panel
fillrect 644 136 745 246
selectpen label
drawpolyline 648 140 648 149
drawpolyline 654 140 654 149
drawpolyline 648 144 654 144
drawpolyline 656 149 656 143 659 140 662 143 662 149
drawpolyline 656 146 662 146
drawpolyline 664 140 670 140
drawpolyline 667 140 667 149
drawpolyline 678 140 672 140 672 149 678 149
drawpolyline 680 140 680 149
drawpolyline 686 140 686 149
drawpolyline 680 144 686 144
drawpolyline 702 140 696 140 696 144 702 144 702 149 696 149
createhatchbrush bh5 5 #8c564b #f7efe9
selectbrush bh5
fillrect 650 154 739 240
# ---- PATTERN
context main
selectbrush panel
fillrect 750 136 851 246
selectpen label
drawpolyline 754 149 754 140 760 140 760 144 754 144
drawpolyline 762 149 762 143 765 140 768 143 768 149
drawpolyline 762 146 768 146
drawpolyline 770 140 776 140
drawpolyline 773 140 773 149
drawpolyline 778 140 784 140
drawpolyline 781 140 781 149
drawpolyline 792 140 786 140 786 149 792 149
drawpolyline 786 144 790 144
drawpolyline 794 149 794 140 800 140 800 144 794 144
drawpolyline 796 144 800 149
drawpolyline 802 149 802 140 808 149 808 140
createpatternbrush bpat swatch
selectbrush bpat
fillrect 756 154 845 240
# ---- ORIGIN 4 4
context main
selectbrush panel
fillrect 856 136 957 246
selectpen label
drawpolyline 860 140 866 140 866 149 860 149 860 140
drawpolyline 868 149 868 140 874 140 874 144 868 144
drawpolyline 870 144 874 149
drawpolyline 878 140 880 140
drawpolyline 879 140 879 149
drawpolyline 878 149 880 149
drawpolyline 890 140 884 140 884 149 890 149 890 144 887 144
drawpolyline 894 140 896 140
drawpolyline 895 140 895 149
drawpolyline 894 149 896 149
drawpolyline 900 149 900 140 906 149 906 140
drawpolyline 916 140 916 144 922 144
drawpolyline 922 140 922 149
drawpolyline 932 140 932 144 938 144
drawpolyline 938 140 938 149
createpatternbrush bpat2 swatch
setorgpoint bpat2 4 4
selectbrush bpat2
fillrect 862 154 951 240
# ======== shields: each kind of condition protects part of a colour chart from a hatch
createhatchbrush paintover 2 #505050 #fff8e8
# ---- COLOR EXACT 2
context main
selectbrush panel
fillrect 8 254 190 372
selectpen label
drawpolyline 18 258 12 258 12 267 18 267
drawpolyline 20 258 26 258 26 267 20 267 20 258
drawpolyline 28 258 28 267 34 267
drawpolyline 36 258 42 258 42 267 36 267 36 258
drawpolyline 44 267 44 258 50 258 50 262 44 262
drawpolyline 46 262 50 267
drawpolyline 66 258 60 258 60 267 66 267
drawpolyline 60 262 64 262
drawpolyline 68 258 74 267
drawpolyline 74 258 68 267
drawpolyline 76 267 76 261 79 258 82 261 82 267
drawpolyline 76 264 82 264
drawpolyline 90 258 84 258 84 267 90 267
drawpolyline 92 258 98 258
drawpolyline 95 258 95 267
drawpolyline 108 258 114 258 114 262 108 262 108 267 114 267
# shield 0
createsolidbrush chart0 #e74c3c
selectbrush chart0
fillrect 16 274 136 283
createsolidbrush chart1 #f39c12
selectbrush chart1
fillrect 16 283 136 292
createsolidbrush chart2 #f1c40f
selectbrush chart2
fillrect 16 292 136 301
createsolidbrush chart3 #2ecc71
selectbrush chart3
fillrect 16 301 136 310
createsolidbrush chart4 #1abc9c
selectbrush chart4
fillrect 16 310 136 319
createsolidbrush chart5 #3498db
selectbrush chart5
fillrect 16 319 136 328
createsolidbrush chart6 #9b59b6
selectbrush chart6
fillrect 16 328 136 337
createsolidbrush chart7 #f0f0f0
selectbrush chart7
fillrect 16 337 136 346
createsolidbrush chart8 #a0a0a0
selectbrush chart8
fillrect 16 346 136 355
createsolidbrush chart9 #505050
selectbrush chart9
fillrect 16 355 136 364
addcondition sh0 color #3498db
addcondition sh0 color #9b59b6
selectshield sh0
selectbrush paintover
fillrect 16 274 182 364
selectshield none
# ---- TOLERANCE 50
context main
selectbrush panel
fillrect 195 254 377 372
selectpen label
drawpolyline 199 258 205 258
drawpolyline 202 258 202 267
drawpolyline 207 258 213 258 213 267 207 267 207 258
drawpolyline 215 258 215 267 221 267
drawpolyline 229 258 223 258 223 267 229 267
drawpolyline 223 262 228 262
drawpolyline 231 267 231 258 237 258 237 262 231 262
drawpolyline 232 262 237 267
drawpolyline 239 267 239 261 242 258 245 261 245 267
drawpolyline 239 264 245 264
drawpolyline 247 267 247 258 253 267 253 258
drawpolyline 261 258 255 258 255 267 261 267
drawpolyline 269 258 263 258 263 267 269 267
drawpolyline 263 262 268 262
drawpolyline 285 258 279 258 279 262 285 262 285 267 279 267
drawpolyline 287 258 293 258 293 267 287 267 287 258
drawpolyline 293 258 287 267
# shield 1
createsolidbrush chart0 #e74c3c
selectbrush chart0
fillrect 203 274 323 283
createsolidbrush chart1 #f39c12
selectbrush chart1
fillrect 203 283 323 292
createsolidbrush chart2 #f1c40f
selectbrush chart2
fillrect 203 292 323 301
createsolidbrush chart3 #2ecc71
selectbrush chart3
fillrect 203 301 323 310
createsolidbrush chart4 #1abc9c
selectbrush chart4
fillrect 203 310 323 319
createsolidbrush chart5 #3498db
selectbrush chart5
fillrect 203 319 323 328
createsolidbrush chart6 #9b59b6
selectbrush chart6
fillrect 203 328 323 337
createsolidbrush chart7 #f0f0f0
selectbrush chart7
fillrect 203 337 323 346
createsolidbrush chart8 #a0a0a0
selectbrush chart8
fillrect 203 346 323 355
createsolidbrush chart9 #505050
selectbrush chart9
fillrect 203 355 323 364
addcondition sh1 tolerance #2ecc71 50
selectshield sh1
selectbrush paintover
fillrect 203 274 369 364
selectshield none
# ---- HUE 30 25
context main
selectbrush panel
fillrect 382 254 564 372
selectpen label
drawpolyline 386 258 386 267
drawpolyline 392 258 392 267
drawpolyline 386 262 392 262
drawpolyline 394 258 394 267 400 267 400 258
drawpolyline 408 258 402 258 402 267 408 267
drawpolyline 402 262 406 262
drawpolyline 418 258 424 258 424 267 418 267
drawpolyline 420 262 424 262
drawpolyline 426 258 432 258 432 267 426 267 426 258
drawpolyline 432 258 426 267
drawpolyline 442 258 448 258 448 262 442 262 442 267 448 267
drawpolyline 456 258 450 258 450 262 456 262 456 267 450 267
# shield 2
createsolidbrush chart0 #e74c3c
selectbrush chart0
fillrect 390 274 510 283
createsolidbrush chart1 #f39c12
selectbrush chart1
fillrect 390 283 510 292
createsolidbrush chart2 #f1c40f
selectbrush chart2
fillrect 390 292 510 301
createsolidbrush chart3 #2ecc71
selectbrush chart3
fillrect 390 301 510 310
createsolidbrush chart4 #1abc9c
selectbrush chart4
fillrect 390 310 510 319
createsolidbrush chart5 #3498db
selectbrush chart5
fillrect 390 319 510 328
createsolidbrush chart6 #9b59b6
selectbrush chart6
fillrect 390 328 510 337
createsolidbrush chart7 #f0f0f0
selectbrush chart7
fillrect 390 337 510 346
createsolidbrush chart8 #a0a0a0
selectbrush chart8
fillrect 390 346 510 355
createsolidbrush chart9 #505050
selectbrush chart9
fillrect 390 355 510 364
addcondition sh2 hue 30 25
selectshield sh2
selectbrush paintover
fillrect 390 274 556 364
selectshield none
# ---- LIGHTNESS 60 30
context main
selectbrush panel
fillrect 569 254 751 372
selectpen label
drawpolyline 573 258 573 267 579 267
drawpolyline 582 258 586 258
drawpolyline 584 258 584 267
drawpolyline 582 267 586 267
drawpolyline 595 258 589 258 589 267 595 267 595 262 592 262
drawpolyline 597 258 597 267
drawpolyline 603 258 603 267
drawpolyline 597 262 603 262
drawpolyline 605 258 611 258
drawpolyline 608 258 608 267
drawpolyline 613 267 613 258 619 267 619 258
drawpolyline 627 258 621 258 621 267 627 267
drawpolyline 621 262 626 262
drawpolyline 635 258 629 258 629 262 635 262 635 267 629 267
drawpolyline 643 258 637 258 637 262 643 262 643 267 637 267
drawpolyline 659 258 653 258 653 267 659 267 659 262 653 262
drawpolyline 661 258 667 258 667 267 661 267 661 258
drawpolyline 667 258 661 267
drawpolyline 677 258 683 258 683 267 677 267
drawpolyline 678 262 683 262
drawpolyline 685 258 691 258 691 267 685 267 685 258
drawpolyline 691 258 685 267
# shield 3
createsolidbrush chart0 #e74c3c
selectbrush chart0
fillrect 577 274 697 283
createsolidbrush chart1 #f39c12
selectbrush chart1
fillrect 577 283 697 292
createsolidbrush chart2 #f1c40f
selectbrush chart2
fillrect 577 292 697 301
createsolidbrush chart3 #2ecc71
selectbrush chart3
fillrect 577 301 697 310
createsolidbrush chart4 #1abc9c
selectbrush chart4
fillrect 577 310 697 319
createsolidbrush chart5 #3498db
selectbrush chart5
fillrect 577 319 697 328
createsolidbrush chart6 #9b59b6
selectbrush chart6
fillrect 577 328 697 337
createsolidbrush chart7 #f0f0f0
selectbrush chart7
fillrect 577 337 697 346
createsolidbrush chart8 #a0a0a0
selectbrush chart8
fillrect 577 346 697 355
createsolidbrush chart9 #505050
selectbrush chart9
fillrect 577 355 697 364
addcondition sh3 lightness 60 30
selectshield sh3
selectbrush paintover
fillrect 577 274 743 364
selectshield none
# ---- GREY HUE 360
context main
selectbrush panel
fillrect 756 254 938 372
selectpen label
drawpolyline 766 258 760 258 760 267 766 267 766 262 763 262
drawpolyline 768 267 768 258 774 258 774 262 768 262
drawpolyline 770 262 774 267
drawpolyline 782 258 776 258 776 267 782 267
drawpolyline 776 262 780 262
drawpolyline 784 258 787 262 790 258
drawpolyline 787 262 787 267
drawpolyline 800 258 800 267
drawpolyline 806 258 806 267
drawpolyline 800 262 806 262
drawpolyline 808 258 808 267 814 267 814 258
drawpolyline 822 258 816 258 816 267 822 267
drawpolyline 816 262 820 262
drawpolyline 832 258 838 258 838 267 832 267
drawpolyline 834 262 838 262
drawpolyline 846 258 840 258 840 267 846 267 846 262 840 262
drawpolyline 848 258 854 258 854 267 848 267 848 258
drawpolyline 854 258 848 267
# shield 4
createsolidbrush chart0 #e74c3c
selectbrush chart0
fillrect 764 274 884 283
createsolidbrush chart1 #f39c12
selectbrush chart1
fillrect 764 283 884 292
createsolidbrush chart2 #f1c40f
selectbrush chart2
fillrect 764 292 884 301
createsolidbrush chart3 #2ecc71
selectbrush chart3
fillrect 764 301 884 310
createsolidbrush chart4 #1abc9c
selectbrush chart4
fillrect 764 310 884 319
createsolidbrush chart5 #3498db
selectbrush chart5
fillrect 764 319 884 328
createsolidbrush chart6 #9b59b6
selectbrush chart6
fillrect 764 328 884 337
createsolidbrush chart7 #f0f0f0
selectbrush chart7
fillrect 764 337 884 346
createsolidbrush chart8 #a0a0a0
selectbrush chart8
fillrect 764 346 884 355
createsolidbrush chart9 #505050
selectbrush chart9
fillrect 764 355 884 364
addcondition sh4 hue 360
selectshield sh4
selectbrush paintover
fillrect 764 274 930 364
selectshield none
# ======== textures, masks, repeat, an image pen and a masked block transfer
# ---- TEXTURE
context main
selectbrush panel
fillrect 8 380 190 498
selectpen label
drawpolyline 12 384 18 384
drawpolyline 15 384 15 393
drawpolyline 26 384 20 384 20 393 26 393
drawpolyline 20 388 24 388
drawpolyline 28 384 34 393
drawpolyline 34 384 28 393
drawpolyline 36 384 42 384
drawpolyline 39 384 39 393
drawpolyline 44 384 44 393 50 393 50 384
drawpolyline 52 393 52 384 58 384 58 388 52 388
drawpolyline 54 388 58 393
drawpolyline 66 384 60 384 60 393 66 393
drawpolyline 60 388 64 388
context grain
createimage 5 12 12
clear 0
createpen gspot 9 0 255 200
selectpen gspot
drawpixel 6 6
context main
createtexture tex grain
createsolidbrush tb #8e44ad
selectbrush tb
selecttexture tex
fillrect 16 400 182 490
createpen tline 10 0 #e67e22 0
selectpen tline
drawline 24 480 174 410
selecttexture none
# ---- MASK
context main
selectbrush panel
fillrect 195 380 377 498
selectpen label
drawpolyline 199 393 199 384 202 388 205 384 205 393
drawpolyline 207 393 207 387 210 384 213 387 213 393
drawpolyline 207 390 213 390
drawpolyline 221 384 215 384 215 388 221 388 221 393 215 393
drawpolyline 223 384 223 393
drawpolyline 229 384 223 388 229 393
context stencil
createimage 5 40 40
clear 0
createpen mblob 34 0 255 255
selectpen mblob
drawpixel 20 20
enablerepeat 1
context main
selectmask stencil
createsolidbrush mb #c0392b
selectbrush mb
fillrect 203 400 369 490
selectmask none
# ---- REPEAT
context main
selectbrush panel
fillrect 382 380 564 498
selectpen label
drawpolyline 386 393 386 384 392 384 392 388 386 388
drawpolyline 388 388 392 393
drawpolyline 400 384 394 384 394 393 400 393
drawpolyline 394 388 398 388
drawpolyline 402 393 402 384 408 384 408 388 402 388
drawpolyline 416 384 410 384 410 393 416 393
drawpolyline 410 388 414 388
drawpolyline 418 393 418 387 421 384 424 387 424 393
drawpolyline 418 390 424 390
drawpolyline 426 384 432 384
drawpolyline 429 384 429 393
context wrap
createimage 1 40 40
clear #eaf2f8
enablerepeat 1
createpen wring 16 0 #2874a6 96
selectpen wring
drawline -10 30 50 10
createpen wdot 6 1 #f1c40f 0
selectpen wdot
drawpixel 39 39
context main
createpatternbrush wrapb wrap
selectbrush wrapb
fillrect 390 400 556 490
# ---- IMAGE PEN
context main
selectbrush panel
fillrect 569 380 751 498
selectpen label
drawpolyline 574 384 578 384
drawpolyline 576 384 576 393
drawpolyline 574 393 578 393
drawpolyline 581 393 581 384 584 388 587 384 587 393
drawpolyline 589 393 589 387 592 384 595 387 595 393
drawpolyline 589 390 595 390
drawpolyline 603 384 597 384 597 393 603 393 603 388 600 388
drawpolyline 611 384 605 384 605 393 611 393
drawpolyline 605 388 610 388
drawpolyline 621 393 621 384 627 384 627 388 621 388
drawpolyline 635 384 629 384 629 393 635 393
drawpolyline 629 388 634 388
drawpolyline 637 393 637 384 643 393 643 384
context ipc
createimage 1 15 15
createhatchbrush iph 3 #e74c3c #f1c40f
selectbrush iph
fillrect
context ips
createimage 5 15 15
clear 255
createpen ipd 15 0 0 200
selectpen ipd
drawpixel 7 7
context main
createimagepen ipen ipc ips
selectpen ipen
dostroke ipen 590 445 608 465 626 472 644 463 662 443 680 423 698 417 716 427 734 448
# ---- BITBLT
context main
selectbrush panel
fillrect 756 380 952 498
selectpen label
drawpolyline 760 393 760 384 764 384 766 386 766 387 764 388 760 388
drawpolyline 764 388 766 390 766 392 764 393 760 393
drawpolyline 770 384 772 384
drawpolyline 771 384 771 393
drawpolyline 770 393 772 393
drawpolyline 776 384 782 384
drawpolyline 779 384 779 393
drawpolyline 784 393 784 384 788 384 790 386 790 387 788 388 784 388
drawpolyline 788 388 790 390 790 392 788 393 784 393
drawpolyline 792 384 792 393 798 393
drawpolyline 800 384 806 384
drawpolyline 803 384 803 393
context sprite
createimage 1 56 56
createsolidbrush spb #27ae60
selectbrush spb
fillrect
createpen spe 8 0 #ffffff 0
selectpen spe
drawpixel 19 22
drawpixel 37 22
createpen spm 4 0 #145a32 0
selectpen spm
drawline 18 38 38 38
context spmask
createimage 5 56 56
clear 0
createpen spmb 50 0 255 64
selectpen spmb
drawpixel 28 28
context sprite
selectmask spmask
context main
createhatchbrush blitbg 0 #7f8c8d #ecf0f1
selectbrush blitbg
fillrect 764 400 944 490
bitblt 770 410 56 56 sprite 0 0
bitblt 826 420 56 56 sprite 0 0
bitblt 882 410 56 56 sprite 0 0
# ======== pens: shapes, library shapes, feathers, dash styles, lines, polylines, frames, strokes
# ---- PEN SHAPES 0-5
context main
selectbrush panel
fillrect 8 506 308 624
selectpen label
drawpolyline 12 519 12 510 18 510 18 514 12 514
drawpolyline 26 510 20 510 20 519 26 519
drawpolyline 20 514 24 514
drawpolyline 28 519 28 510 34 519 34 510
drawpolyline 50 510 44 510 44 514 50 514 50 519 44 519
drawpolyline 52 510 52 519
drawpolyline 58 510 58 519
drawpolyline 52 514 58 514
drawpolyline 60 519 60 513 63 510 66 513 66 519
drawpolyline 60 516 66 516
drawpolyline 68 519 68 510 74 510 74 514 68 514
drawpolyline 82 510 76 510 76 519 82 519
drawpolyline 76 514 80 514
drawpolyline 90 510 84 510 84 514 90 514 90 519 84 519
drawpolyline 100 510 106 510 106 519 100 519 100 510
drawpolyline 106 510 100 519
drawpolyline 110 514 112 514
drawpolyline 122 510 116 510 116 514 122 514 122 519 116 519
createpen ps0 16 0 #2c3e50 0
selectpen ps0
drawpixel 22 542
drawline 14 576 30 606
createpen ps1 16 1 #2c3e50 0
selectpen ps1
drawpixel 70 542
drawline 62 576 78 606
createpen ps2 16 2 #2c3e50 0
selectpen ps2
drawpixel 118 542
drawline 110 576 126 606
createpen ps3 16 3 #2c3e50 0
selectpen ps3
drawpixel 166 542
drawline 158 576 174 606
createpen ps4 16 4 #2c3e50 0
selectpen ps4
drawpixel 214 542
drawline 206 576 222 606
createpen ps5 16 5 #2c3e50 0
selectpen ps5
drawpixel 262 542
drawline 254 576 270 606
# ---- LIBRARY SHAPES
context main
selectbrush panel
fillrect 313 506 613 624
selectpen label
drawpolyline 317 510 317 519 323 519
drawpolyline 326 510 330 510
drawpolyline 328 510 328 519
drawpolyline 326 519 330 519
drawpolyline 333 519 333 510 338 510 339 512 339 513 338 514 333 514
drawpolyline 338 514 339 516 339 518 338 519 333 519
drawpolyline 341 519 341 510 347 510 347 514 341 514
drawpolyline 342 514 347 519
drawpolyline 349 519 349 513 352 510 355 513 355 519
drawpolyline 349 516 355 516
drawpolyline 357 519 357 510 363 510 363 514 357 514
drawpolyline 358 514 363 519
drawpolyline 365 510 368 514 371 510
drawpolyline 368 514 368 519
drawpolyline 387 510 381 510 381 514 387 514 387 519 381 519
drawpolyline 389 510 389 519
drawpolyline 395 510 395 519
drawpolyline 389 514 395 514
drawpolyline 397 519 397 513 400 510 403 513 403 519
drawpolyline 397 516 403 516
drawpolyline 405 519 405 510 411 510 411 514 405 514
drawpolyline 419 510 413 510 413 519 419 519
drawpolyline 413 514 418 514
drawpolyline 427 510 421 510 421 514 427 514 427 519 421 519
loadshape data/_default.shp
createpen pl0 30 10 #16a085 0
selectpen pl0
drawpixel 330 546
createpen pl1 30 11 #16a085 0
selectpen pl1
drawpixel 376 546
createpen pl2 30 12 #16a085 0
selectpen pl2
drawpixel 422 546
createpen pl3 30 13 #16a085 0
selectpen pl3
drawpixel 468 546
createpen pl4 30 14 #16a085 0
selectpen pl4
drawpixel 514 546
createpen pl5 30 15 #16a085 0
selectpen pl5
drawpixel 560 546
createpen pl6 30 16 #16a085 0
selectpen pl6
drawpixel 330 590
createpen pl7 30 17 #16a085 0
selectpen pl7
drawpixel 376 590
createpen pl8 30 18 #16a085 0
selectpen pl8
drawpixel 422 590
createpen pl9 30 19 #16a085 0
selectpen pl9
drawpixel 468 590
createpen pl10 30 20 #16a085 0
selectpen pl10
drawpixel 514 590
createpen pl11 30 21 #16a085 0
selectpen pl11
drawpixel 560 590
# ---- FEATHER 0 64 128 192 255
context main
selectbrush panel
fillrect 618 506 952 624
selectpen label
drawpolyline 628 510 622 510 622 519
drawpolyline 622 514 626 514
drawpolyline 636 510 630 510 630 519 636 519
drawpolyline 630 514 634 514
drawpolyline 638 519 638 513 641 510 644 513 644 519
drawpolyline 638 516 644 516
drawpolyline 646 510 652 510
drawpolyline 649 510 649 519
drawpolyline 654 510 654 519
drawpolyline 660 510 660 519
drawpolyline 654 514 660 514
drawpolyline 668 510 662 510 662 519 668 519
drawpolyline 662 514 666 514
drawpolyline 670 519 670 510 676 510 676 514 670 514
drawpolyline 672 514 676 519
drawpolyline 686 510 692 510 692 519 686 519 686 510
drawpolyline 692 510 686 519
drawpolyline 708 510 702 510 702 519 708 519 708 514 702 514
drawpolyline 710 510 710 514 716 514
drawpolyline 716 510 716 519
drawpolyline 728 512 729 510 729 519
drawpolyline 728 519 730 519
drawpolyline 734 510 740 510 740 514 734 514 734 519 740 519
drawpolyline 742 510 748 510 748 519 742 519 742 510
drawpolyline 742 514 748 514
drawpolyline 760 512 761 510 761 519
drawpolyline 760 519 762 519
drawpolyline 772 514 766 514 766 510 772 510 772 519 766 519
drawpolyline 774 510 780 510 780 514 774 514 774 519 780 519
drawpolyline 790 510 796 510 796 514 790 514 790 519 796 519
drawpolyline 804 510 798 510 798 514 804 514 804 519 798 519
drawpolyline 812 510 806 510 806 514 812 514 812 519 806 519
createpen pf0 26 0 #e74c3c 0
selectpen pf0
drawline 645 542 645 606
createpen pf1 26 0 #e74c3c 64
selectpen pf1
drawline 709 542 709 606
createpen pf2 26 0 #e74c3c 128
selectpen pf2
drawline 773 542 773 606
createpen pf3 26 0 #e74c3c 192
selectpen pf3
drawline 837 542 837 606
createpen pf4 26 0 #e74c3c 255
selectpen pf4
drawline 901 542 901 606
# ---- DASH STYLES 0-4
context main
selectbrush panel
fillrect 8 630 238 752
selectpen label
drawpolyline 12 634 12 643 16 643 18 642 18 636 16 634 12 634
drawpolyline 20 643 20 637 23 634 26 637 26 643
drawpolyline 20 640 26 640
drawpolyline 34 634 28 634 28 638 34 638 34 643 28 643
drawpolyline 36 634 36 643
drawpolyline 42 634 42 643
drawpolyline 36 638 42 638
drawpolyline 58 634 52 634 52 638 58 638 58 643 52 643
drawpolyline 60 634 66 634
drawpolyline 63 634 63 643
drawpolyline 68 634 71 638 74 634
drawpolyline 71 638 71 643
drawpolyline 76 634 76 643 82 643
drawpolyline 90 634 84 634 84 643 90 643
drawpolyline 84 638 88 638
drawpolyline 98 634 92 634 92 638 98 638 98 643 92 643
drawpolyline 108 634 114 634 114 643 108 643 108 634
drawpolyline 114 634 108 643
drawpolyline 118 638 120 638
drawpolyline 124 634 124 638 130 638
drawpolyline 130 634 130 643
createpen pd 3 0 #2c3e50 0
selectpen pd
setlinestyle 0
drawline 20 658 226 658
setlinestyle 1
drawline 20 678 226 678
setlinestyle 2
drawline 20 698 226 698
setlinestyle 3
drawline 20 718 226 718
setlinestyle 4
drawline 20 738 226 738
setlinestyle 0
# ---- LINES SUB-PIXEL
context main
selectbrush panel
fillrect 243 630 473 752
selectpen label
drawpolyline 247 634 247 643 253 643
drawpolyline 256 634 260 634
drawpolyline 258 634 258 643
drawpolyline 256 643 260 643
drawpolyline 263 643 263 634 269 643 269 634
drawpolyline 277 634 271 634 271 643 277 643
drawpolyline 271 638 276 638
drawpolyline 285 634 279 634 279 638 285 638 285 643 279 643
drawpolyline 301 634 295 634 295 638 301 638 301 643 295 643
drawpolyline 303 634 303 643 309 643 309 634
drawpolyline 311 643 311 634 316 634 317 636 317 637 316 638 311 638
drawpolyline 316 638 317 640 317 642 316 643 311 643
drawpolyline 320 638 324 638
drawpolyline 327 643 327 634 333 634 333 638 327 638
drawpolyline 336 634 340 634
drawpolyline 338 634 338 643
drawpolyline 336 643 340 643
drawpolyline 343 634 349 643
drawpolyline 349 634 343 643
drawpolyline 357 634 351 634 351 643 357 643
drawpolyline 351 638 356 638
drawpolyline 359 634 359 643 365 643
context fine
createimage 1 214 98
clear #f7f5f0
enableantialias 1
createpen hair 2 0 #1f618d 0
selectpen hair
drawline 32 736 1648 736
drawline 32 736 1632 636
drawline 32 736 1583 538
drawline 32 736 1503 444
drawline 32 736 1394 355
drawline 32 736 1257 275
drawline 32 736 1096 204
drawline 32 736 913 144
drawline 32 736 713 96
drawline 32 736 499 61
drawline 32 736 276 39
drawline 32 736 48 32
context main
copyrect fine 251 650
# ---- POLYLINE FRAMES
context main
selectbrush panel
fillrect 478 630 708 752
selectpen label
drawpolyline 482 643 482 634 488 634 488 638 482 638
drawpolyline 490 634 496 634 496 643 490 643 490 634
drawpolyline 498 634 498 643 504 643
drawpolyline 506 634 509 638 512 634
drawpolyline 509 638 509 643
drawpolyline 514 634 514 643 520 643
drawpolyline 524 634 526 634
drawpolyline 525 634 525 643
drawpolyline 524 643 526 643
drawpolyline 530 643 530 634 536 643 536 634
drawpolyline 544 634 538 634 538 643 544 643
drawpolyline 538 638 542 638
drawpolyline 560 634 554 634 554 643
drawpolyline 554 638 558 638
drawpolyline 562 643 562 634 568 634 568 638 562 638
drawpolyline 564 638 568 643
drawpolyline 570 643 570 637 573 634 576 637 576 643
drawpolyline 570 640 576 640
drawpolyline 578 643 578 634 581 638 584 634 584 643
drawpolyline 592 634 586 634 586 643 592 643
drawpolyline 586 638 590 638
drawpolyline 600 634 594 634 594 638 600 638 600 643 594 643
createpen pp 3 0 #8e44ad 0
selectpen pp
drawpolyline 540 660 551 687 580 689 557 708 565 736 540 720 515 736 523 708 500 689 529 687 540 660
createpen pr 4 1 #d35400 0
selectpen pr
framerect 604 654 700 744
framerect 613 663 691 735
framerect 622 672 682 726
framerect 631 681 673 717
# ---- STROKES
context main
selectbrush panel
fillrect 713 630 952 752
selectpen label
drawpolyline 723 634 717 634 717 638 723 638 723 643 717 643
drawpolyline 725 634 731 634
drawpolyline 728 634 728 643
drawpolyline 733 643 733 634 739 634 739 638 733 638
drawpolyline 734 638 739 643
drawpolyline 741 634 747 634 747 643 741 643 741 634
drawpolyline 749 634 749 643
drawpolyline 755 634 749 638 755 643
drawpolyline 763 634 757 634 757 643 763 643
drawpolyline 757 638 762 638
drawpolyline 771 634 765 634 765 638 771 638 771 643 765 643
createpen pk 10 0 #2980b9 160
dostroke pk 836 702 837 704 836 707 834 709 830 710 826 709 823 706 821 702 821 697 824 692 829 689 836 688 843 690 848 695 851 702 850 710 845 718 836 722 826 723 817 719 809 712 806 701 808 690 815 681 826 675 840 674 852 679 862 690 865 703 862 717 853 729 839 736 822 736 807 730 796 717 791 700 795 683 807 669 824 661 844 661
# ======== shaped fills: ellipses, triangles, polygons and flood fills
# ---- ELLIPSES
context main
selectbrush panel
fillrect 8 758 238 880
selectpen label
drawpolyline 18 762 12 762 12 771 18 771
drawpolyline 12 766 16 766
drawpolyline 20 762 20 771 26 771
drawpolyline 28 762 28 771 34 771
drawpolyline 38 762 40 762
drawpolyline 39 762 39 771
drawpolyline 38 771 40 771
drawpolyline 44 771 44 762 50 762 50 766 44 766
drawpolyline 58 762 52 762 52 766 58 766 58 771 52 771
drawpolyline 66 762 60 762 60 771 66 771
drawpolyline 60 766 64 766
drawpolyline 74 762 68 762 68 766 74 766 74 771 68 771
createsolidbrush el1 #f5b041
selectbrush el1
fillellipse 20 780 110 870
createhatchbrush el2 5 #6c3483 #f5eef8
selectbrush el2
fillellipse 120 780 230 824
createpen elp 3 0 #1b4f72 0
selectpen elp
frameellipse 120 828 230 872
createpen elq 2 0 #7b241c 0
selectpen elq
setlinestyle 1
frameellipse 40 800 90 850
setlinestyle 0
# ---- TRIANGLES POLYGONS
context main
selectbrush panel
fillrect 243 758 473 880
selectpen label
drawpolyline 247 762 253 762
drawpolyline 250 762 250 771
drawpolyline 255 771 255 762 261 762 261 766 255 766
drawpolyline 256 766 261 771
drawpolyline 264 762 268 762
drawpolyline 266 762 266 771
drawpolyline 264 771 268 771
drawpolyline 271 771 271 765 274 762 277 765 277 771
drawpolyline 271 768 277 768
drawpolyline 279 771 279 762 285 771 285 762
drawpolyline 293 762 287 762 287 771 293 771 293 766 290 766
drawpolyline 295 762 295 771 301 771
drawpolyline 309 762 303 762 303 771 309 771
drawpolyline 303 766 308 766
drawpolyline 317 762 311 762 311 766 317 766 317 771 311 771
drawpolyline 327 771 327 762 333 762 333 766 327 766
drawpolyline 335 762 341 762 341 771 335 771 335 762
drawpolyline 343 762 343 771 349 771
drawpolyline 351 762 354 766 357 762
drawpolyline 354 766 354 771
drawpolyline 365 762 359 762 359 771 365 771 365 766 362 766
drawpolyline 367 762 373 762 373 771 367 771 367 762
drawpolyline 375 771 375 762 381 771 381 762
drawpolyline 389 762 383 762 383 766 389 766 389 771 383 771
createsolidbrush tri #48c9b0
selectbrush tri
filltriangle 255 870 300 780 345 870
createhatchbrush star 5 #c0392b #f5b7b1
selectbrush star
selectpen none
fillpolygon 410 780 438 867 364 813 456 813 382 867
# ---- FLOOD FILL
context main
selectbrush panel
fillrect 478 758 708 880
selectpen label
drawpolyline 488 762 482 762 482 771
drawpolyline 482 766 486 766
drawpolyline 490 762 490 771 496 771
drawpolyline 498 762 504 762 504 771 498 771 498 762
drawpolyline 506 762 512 762 512 771 506 771 506 762
drawpolyline 514 762 514 771 518 771 520 770 520 764 518 762 514 762
drawpolyline 536 762 530 762 530 771
drawpolyline 530 766 534 766
drawpolyline 540 762 542 762
drawpolyline 541 762 541 771
drawpolyline 540 771 542 771
drawpolyline 546 762 546 771 552 771
drawpolyline 554 762 554 771 560 771
createpen outline 2 1 #2c3e50 0
selectpen outline
framerect 490 778 700 872
drawline 560 778 560 872
drawline 630 778 630 872
drawpolyline 496 862 525 790 554 862 496 862
framerect 574 798 616 852
drawpolyline 636 825 665 788 694 825 665 862 636 825
selectpen none
createhatchbrush ff0 4 #1abc9c #e8f8f5
selectbrush ff0
floodfill 525 838 0
createhatchbrush ff1 3 #e67e22 #fdebd0
selectbrush ff1
floodfill 496 788 0
createhatchbrush ff2 5 #8e44ad #f4ecf7
selectbrush ff2
floodfill 595 825 0
createhatchbrush ff3 0 #c0392b #fadbd8
selectbrush ff3
floodfill 570 788 0
createhatchbrush ff4 2 #2980b9 #d6eaf8
selectbrush ff4
floodfill 665 825 0
createhatchbrush ff5 1 #27ae60 #d5f5e3
selectbrush ff5
floodfill 640 788 0
# ---- FLOOD TOLERANCE 0 24 64
context main
selectbrush panel
fillrect 713 758 952 880
selectpen label
drawpolyline 723 762 717 762 717 771
drawpolyline 717 766 722 766
drawpolyline 725 762 725 771 731 771
drawpolyline 733 762 739 762 739 771 733 771 733 762
drawpolyline 741 762 747 762 747 771 741 771 741 762
drawpolyline 749 762 749 771 754 771 755 770 755 764 754 762 749 762
drawpolyline 765 762 771 762
drawpolyline 768 762 768 771
drawpolyline 773 762 779 762 779 771 773 771 773 762
drawpolyline 781 762 781 771 787 771
drawpolyline 795 762 789 762 789 771 795 771
drawpolyline 789 766 794 766
drawpolyline 797 771 797 762 803 762 803 766 797 766
drawpolyline 798 766 803 771
drawpolyline 805 771 805 765 808 762 811 765 811 771
drawpolyline 805 768 811 768
drawpolyline 813 771 813 762 819 771 819 762
drawpolyline 827 762 821 762 821 771 827 771
drawpolyline 835 762 829 762 829 771 835 771
drawpolyline 829 766 834 766
drawpolyline 845 762 851 762 851 771 845 771 845 762
drawpolyline 851 762 845 771
drawpolyline 861 762 867 762 867 766 861 766 861 771 867 771
drawpolyline 869 762 869 766 875 766
drawpolyline 875 762 875 771
drawpolyline 891 762 885 762 885 771 891 771 891 766 885 766
drawpolyline 893 762 893 766 899 766
drawpolyline 899 762 899 771
createsolidbrush band0 #305080
selectbrush band0
fillrect 721 778 737 806
createsolidbrush band1 #3a5a8a
selectbrush band1
fillrect 737 778 753 806
createsolidbrush band2 #446494
selectbrush band2
fillrect 753 778 769 806
createsolidbrush band3 #4e6e9e
selectbrush band3
fillrect 769 778 785 806
createsolidbrush band4 #5878a8
selectbrush band4
fillrect 785 778 801 806
createsolidbrush band5 #6282b2
selectbrush band5
fillrect 801 778 817 806
createsolidbrush band6 #6c8cbc
selectbrush band6
fillrect 817 778 833 806
createsolidbrush band7 #7696c6
selectbrush band7
fillrect 833 778 849 806
createsolidbrush band8 #80a0d0
selectbrush band8
fillrect 849 778 865 806
createsolidbrush band9 #8aaada
selectbrush band9
fillrect 865 778 881 806
createsolidbrush band10 #94b4e4
selectbrush band10
fillrect 881 778 897 806
createsolidbrush band11 #9ebeee
selectbrush band11
fillrect 897 778 913 806
createsolidbrush band12 #a8c8f8
selectbrush band12
fillrect 913 778 929 806
createsolidbrush band13 #b2d2ff
selectbrush band13
fillrect 929 778 945 806
createsolidbrush band0 #305080
selectbrush band0
fillrect 721 810 737 838
createsolidbrush band1 #3a5a8a
selectbrush band1
fillrect 737 810 753 838
createsolidbrush band2 #446494
selectbrush band2
fillrect 753 810 769 838
createsolidbrush band3 #4e6e9e
selectbrush band3
fillrect 769 810 785 838
createsolidbrush band4 #5878a8
selectbrush band4
fillrect 785 810 801 838
createsolidbrush band5 #6282b2
selectbrush band5
fillrect 801 810 817 838
createsolidbrush band6 #6c8cbc
selectbrush band6
fillrect 817 810 833 838
createsolidbrush band7 #7696c6
selectbrush band7
fillrect 833 810 849 838
createsolidbrush band8 #80a0d0
selectbrush band8
fillrect 849 810 865 838
createsolidbrush band9 #8aaada
selectbrush band9
fillrect 865 810 881 838
createsolidbrush band10 #94b4e4
selectbrush band10
fillrect 881 810 897 838
createsolidbrush band11 #9ebeee
selectbrush band11
fillrect 897 810 913 838
createsolidbrush band12 #a8c8f8
selectbrush band12
fillrect 913 810 929 838
createsolidbrush band13 #b2d2ff
selectbrush band13
fillrect 929 810 945 838
createsolidbrush band0 #305080
selectbrush band0
fillrect 721 842 737 870
createsolidbrush band1 #3a5a8a
selectbrush band1
fillrect 737 842 753 870
createsolidbrush band2 #446494
selectbrush band2
fillrect 753 842 769 870
createsolidbrush band3 #4e6e9e
selectbrush band3
fillrect 769 842 785 870
createsolidbrush band4 #5878a8
selectbrush band4
fillrect 785 842 801 870
createsolidbrush band5 #6282b2
selectbrush band5
fillrect 801 842 817 870
createsolidbrush band6 #6c8cbc
selectbrush band6
fillrect 817 842 833 870
createsolidbrush band7 #7696c6
selectbrush band7
fillrect 833 842 849 870
createsolidbrush band8 #80a0d0
selectbrush band8
fillrect 849 842 865 870
createsolidbrush band9 #8aaada
selectbrush band9
fillrect 865 842 881 870
createsolidbrush band10 #94b4e4
selectbrush band10
fillrect 881 842 897 870
createsolidbrush band11 #9ebeee
selectbrush band11
fillrect 897 842 913 870
createsolidbrush band12 #a8c8f8
selectbrush band12
fillrect 913 842 929 870
createsolidbrush band13 #b2d2ff
selectbrush band13
fillrect 929 842 945 870
createhatchbrush tol0 3 #c0392b #f9e79f
selectbrush tol0
floodfill 725 788 0
createhatchbrush tol1 3 #c0392b #f9e79f
selectbrush tol1
floodfill 725 820 24
createhatchbrush tol2 3 #c0392b #f9e79f
selectbrush tol2
floodfill 725 852 64

savedibimage gallery.png
)gallery";
}

}  // namespace kdhost
