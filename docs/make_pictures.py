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
    run_keldraw(keldraw, ["render", "-", "-o", out], folder, script)


def pixels(keldraw, picture, folder):
    """The picture as the BMP file keldraw writes of it: its pixels, whatever PNG bytes the
    encoder chose."""
    bmp = os.path.join(folder, "pixels.bmp")
    render(keldraw, 'opendibimage "%s"\n' % picture, bmp, folder)
    with open(bmp, "rb") as f:
        return f.read()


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
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        render(keldraw, stage, "photo.jpg", folder)
        os.symlink(os.path.join(os.path.dirname(DOCS), "data"), os.path.join(folder, "data"))
        commands = []
        # From the last section up, so that inserting a line keeps the earlier indices.
        for command, fence, end in reversed(examples(lines)):
            commands.append(command)
            script = stage + "\n".join(lines[fence + 1:end]) + "\n"
            has_line = lines[end + 1:end + 3] == ["", picture_line(command)]
            target = os.path.join(PICTURES, command + ".png")
            if args.check:
                if not has_line:
                    faults.append("%s: no picture line after its example" % command)
                if not os.path.exists(target):
                    faults.append("%s: docs/img/%s.png is missing" % (command, command))
                    continue
                drawn = os.path.join(folder, "drawn.png")
                render(keldraw, script, drawn, folder)
                if pixels(keldraw, drawn, folder) != pixels(keldraw, target, folder):
                        faults.append("%s: docs/img/%s.png is not what the example draws"
                                      % (command, command))
            else:
                render(keldraw, script, target, folder)
                if not has_line:
                    lines[end + 1:end + 1] = ["", picture_line(command)]
        gallery = os.path.join(PICTURES, "gallery.png")
        if args.check:
            drawn = os.path.join(folder, "gallery.png")
            run_keldraw(keldraw, ["demo", "-o", drawn], folder)
            if pixels(keldraw, drawn, folder) != pixels(keldraw, gallery, folder):
                faults.append("docs/img/gallery.png is not the gallery keldraw demo draws")
        else:
            run_keldraw(keldraw, ["demo", "-o", gallery], folder)
    strays = sorted(set(name[:-4] for name in os.listdir(PICTURES) if name.endswith(".png"))
                    - set(commands) - {"gallery"})
    if args.check:
        faults += ["docs/img/%s.png belongs to no command" % name for name in strays]
        if faults:
            sys.exit("\n".join(faults) + "\nrun: python3 docs/make_pictures.py --keldraw KELDRAW")
        print("%d pictures are current" % len(commands))
        return
    for name in strays:
        os.remove(os.path.join(PICTURES, name + ".png"))
    with open(REFERENCE, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    print("%d pictures drawn into docs/img/" % len(commands))


if __name__ == "__main__":
    main()
