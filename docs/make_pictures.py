#!/usr/bin/env python3
"""Draws the picture of every command's example in docs/script.md into docs/img/COMMAND.png
and puts it beside the example, and the gallery of `keldraw demo` (the README's picture)
into docs/img/gallery.png. Each example runs after docs/img/stage.kds, in a scratch
folder that also holds the files examples open (photo.jpg, the stage drawn as a JPEG file,
and data/ of the source folder); its picture is the current context when it ends.

    python3 docs/make_pictures.py --keldraw build/release/keldraw          # draw them
    python3 docs/make_pictures.py --keldraw build/release/keldraw --check  # are they current?

--check changes nothing and fails when a command has no picture beside its example, or a
picture is missing, shows other pixels than its example draws (both read back and compared
as the BMP files the program writes of them, not by PNG bytes), or belongs to no command.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

DOCS = os.path.dirname(os.path.abspath(__file__))
REFERENCE = os.path.join(DOCS, "script.md")
PICTURES = os.path.join(DOCS, "img")
STAGE = os.path.join(PICTURES, "stage.kds")


def picture_line(command):
    return "![What the example of %s draws](img/%s.png)" % (command, command)


def has_picture_line(lines, command, end):
    """Whether the example closing on line end has its picture line after a blank line."""
    return lines[end + 1:end + 3] == ["", picture_line(command)]


def examples(lines):
    """(command, index of the example's closing fence) for every command's section."""
    found = []
    start = lines.index("## Commands")
    command = None
    fence = None
    for i in range(start, len(lines)):
        heading = re.match(r"^### (\w+)$", lines[i])
        if heading:
            command, fence = heading.group(1), None
        elif command and lines[i].startswith("```"):
            if fence is None:
                fence = i
            else:
                found.append((command, fence, i))
                command = None
    return found


def run_keldraw(keldraw, args, folder, script=""):
    run = subprocess.run([keldraw] + args + ["--quiet"], input=script.encode(), cwd=folder,
                         capture_output=True)
    if run.returncode != 0:
        sys.exit("make_pictures: keldraw %s failed:\n%s" % (" ".join(args), run.stderr.decode()))


def render(keldraw, script, out, folder):
    """Runs the script, then saves its current context as out. The script's own saves land
    in the scratch folder, each as it names it."""
    run_keldraw(keldraw, ["render", "-"], folder, script + 'savedibimage "%s"\n' % out)


def draw(keldraw, lines, stage, folder, into):
    """Draws every command's example and the gallery into the folder into; the commands."""
    commands = []
    for command, fence, end in examples(lines):
        commands.append(command)
        script = stage + "\n".join(lines[fence + 1:end]) + "\n"
        render(keldraw, script, os.path.join(into, command + ".png"), folder)
    run_keldraw(keldraw, ["demo", "-o", os.path.join(into, "gallery.png")], folder)
    return commands


def differing(keldraw, names, drawn, folder):
    """The names whose picture in drawn shows other pixels than the one in docs/img: both are
    read back and written as BMP files by keldraw, so the PNG encoder's choices do not count.
    One run converts up to 32 pairs (a run saves at most 64 files)."""
    found = []
    for first in range(0, len(names), 32):
        batch = names[first:first + 32]
        script = []
        for k, name in enumerate(batch):
            for side, where in (("a", drawn), ("b", PICTURES)):
                script += ["context %s%d" % (side, k),
                           'opendibimage "%s"' % os.path.join(where, name + ".png"),
                           'savedibimage "%s%d.bmp"' % (side, k)]
        run_keldraw(keldraw, ["render", "-"], folder, "\n".join(script) + "\n")
        for k, name in enumerate(batch):
            with open(os.path.join(folder, "a%d.bmp" % k), "rb") as a, \
                 open(os.path.join(folder, "b%d.bmp" % k), "rb") as b:
                if a.read() != b.read():
                    found.append(name)
    return found


def check(keldraw, lines, stage, folder):
    """What makes the pictures out of date, in words; empty when they are current."""
    drawn = os.path.join(folder, "drawn")
    os.mkdir(drawn)
    commands = draw(keldraw, lines, stage, folder, drawn)
    faults = ["%s: no picture line after its example" % command
              for command, _, end in examples(lines)
              if not has_picture_line(lines, command, end)]
    names = commands + ["gallery"]
    kept = [name for name in names if os.path.exists(os.path.join(PICTURES, name + ".png"))]
    faults += ["docs/img/%s.png is missing" % name for name in names if name not in kept]
    faults += ["docs/img/%s.png is not what its example draws" % name
               for name in differing(keldraw, kept, drawn, folder)]
    faults += ["docs/img/%s.png belongs to no command" % name for name in strays(names)]
    return faults


def strays(names):
    return sorted(set(n[:-4] for n in os.listdir(PICTURES) if n.endswith(".png")) - set(names))


def update(keldraw, lines, stage, folder):
    """Draws the pictures into docs/img, removes those of no command, and puts each
    command's picture line after its example; the reference's new lines."""
    names = draw(keldraw, lines, stage, folder, PICTURES) + ["gallery"]
    for name in strays(names):
        os.remove(os.path.join(PICTURES, name + ".png"))
    # From the last section up, so that inserting a line keeps the earlier indices.
    for command, _, end in reversed(examples(lines)):
        if not has_picture_line(lines, command, end):
            lines[end + 1:end + 1] = ["", picture_line(command)]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keldraw", required=True, help="the keldraw program")
    parser.add_argument("--check", action="store_true", help="change nothing, fail if stale")
    args = parser.parse_args()
    keldraw = os.path.abspath(args.keldraw)
    with open(REFERENCE, encoding="utf-8") as f:
        lines = f.read().split("\n")
    with open(STAGE, encoding="utf-8") as f:
        stage = f.read()
    with tempfile.TemporaryDirectory() as folder:
        render(keldraw, stage, "photo.jpg", folder)
        os.symlink(os.path.join(os.path.dirname(DOCS), "data"), os.path.join(folder, "data"))
        if args.check:
            faults = check(keldraw, lines, stage, folder)
            if faults:
                sys.exit("\n".join(faults) +
                         "\nrun: python3 docs/make_pictures.py --keldraw KELDRAW")
            print("the %d pictures are current" % (len(examples(lines)) + 1))
            return
        lines = update(keldraw, lines, stage, folder)
    with open(REFERENCE, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("%d pictures drawn into docs/img/" % (len(examples(lines)) + 1))


if __name__ == "__main__":
    main()
