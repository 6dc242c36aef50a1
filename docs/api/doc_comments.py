#!/usr/bin/env python3
"""Doxygen's input filter for the public headers: reads their plain // comments as the
documentation they are, line for line, so that warnings name the header's own lines.

- The comment that opens a header documents the file, or, when it begins with the name of
  a class the header defines (`PKel: an in-memory image ...`), that class.
- A comment block directly above a declaration (at namespace or class level) documents
  that declaration; a block followed by a blank line is a note and stays a plain comment.
- A comment after a declaration on its line (`int x;  // what x is`) documents it.
- Section rulers (`// ---- colours ----`) only group the header for its reader; they are
  dropped.
Comments deeper than a nested class's members, or above or after a statement, belong to
function bodies and are left alone.
"""
import re
import sys

MEMBER_INDENT = 4  # the deepest indentation of a declaration: a nested class's members
STATEMENT = re.compile(r"^\s*(if|else|for|while|do|switch|case|return|break|continue)\b")
COMMENT = re.compile(r"^( *)//( ?)(.*)$")
RULER = re.compile(r"^ *// -{3,}")
TRAILING = re.compile(r"^( {0,%d}\S.*?\S)( +)// (.*)$" % MEMBER_INDENT)


def is_comment(line):
    match = COMMENT.match(line)
    return match is not None and len(match.group(1)) <= MEMBER_INDENT


def opening_class(lines, first):
    """The class the opening comment names with its first word, or None."""
    match = re.match(r"//\s*(\w+):", first)
    if match is None:
        return None
    definition = re.compile(r"^(class|struct)( KD_API)? %s\b" % match.group(1))
    return match.group(1) if any(definition.match(line) for line in lines) else None


def documented(lines):
    out = list(lines)
    i = 0
    opening = True  # still in the header's first comment
    while i < len(lines):
        line = lines[i]
        if RULER.match(line):
            out[i] = ""
            i += 1
            continue
        if is_comment(line):
            end = i
            while end < len(lines) and is_comment(lines[end]) and not RULER.match(lines[end]):
                end += 1
            following = lines[end] if end < len(lines) else ""
            if opening or (following.strip() and not STATEMENT.match(following)):
                for k in range(i, end):
                    out[k] = re.sub(r"^( *)//", r"\1///", lines[k], count=1)
            if opening:
                named = opening_class(lines, lines[i])
                out[end - 1] += " @class %s" % named if named else " @file"
                # The file then gets a block of its own on the line that follows.
                if named and end < len(lines) and lines[end].startswith("#pragma"):
                    out[end] = "/** @file */"
            opening = False
            i = end
            continue
        opening = False
        trailing = TRAILING.match(line)
        if trailing and trailing.group(1).count('"') % 2 == 0 and not STATEMENT.match(line):
            code, gap, text = trailing.groups()
            # A linter's note keeps only its reason.
            out[i] = "%s%s///< %s" % (code, gap, re.sub(r"^NOLINT\S*: ", "", text))
        i += 1
    return out


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as header:
        text = header.read().split("\n")
    sys.stdout.write("\n".join(documented(text)))
