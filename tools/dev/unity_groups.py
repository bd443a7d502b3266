#!/usr/bin/env python3
"""Splits a test target's files into unity batches whose files do not clash.

A unity batch compiles several files as one, so the headers they share are
parsed once. Two files clash when both define the same name at file scope
(types, functions, variables, fixtures and tests in anonymous namespaces, which
a batch would merge); a file that defines or undefines a macro, or that
includes a source file, compiles alone. A name that both files only bring in
with the same using-declaration ("using testsupport::Hex;") or declare as the
same alias ("using Bytes = std::vector<std::uint8_t>;") is declared twice,
which C++ allows at namespace scope: such files do not clash.

With --library the files are a library's own: a member defined out of its
class ("void CFoo::Draw()") declares no file-scope name, and two files also
clash when a name that one defines at file scope appears anywhere in the
other, so that no call in a batch can find another file's helper instead of
the one it meant.

usage: unity_groups.py [--library] <batch size> <file>...
prints "<batch number> <file>" for every file put in a batch of two or more.
"""
import os
import re
import sys

GTEST = re.compile(r"^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*(\w+)\s*,\s*(\w+)")
MATCHER = re.compile(r"^(MATCHER\w*|ACTION\w*)\(\s*(\w+)")
INSTANTIATE = re.compile(r"^(INSTANTIATE_TEST_SUITE_P|INSTANTIATE_TYPED_TEST_SUITE_P|TYPED_TEST_SUITE\w*)\(\s*(\w+)\s*,\s*(\w+)")
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=\s*([^;]*);\s*$")
USING_DECL = re.compile(r"^using\s+(?!namespace)([\w:]*::(\w+))\s*;")
DECL = re.compile(r"^[\w:<>,\s\*&\[\]]*?(\w+)\s*(?:\(|=|\[|\{|;)")
# C headers of the system whose macros and global names (X11's Window, None,
# Bool, Status) collide with ours: a library's file that includes one compiles
# alone.
C_API_HEADER = re.compile(r"#\s*include\s*[<\"](X11/|SDL_syswm|EGL/|GL/|GLES|epoxy/|AL/|libav|libsw|sndfile|fontconfig/|ft2build|mojoshader|glslang|spirv)")
SKIP_START = ("//", "/*", "*", "}", "{", "#include", "#pragma once", "namespace", "extern \"C\"", "public:", "private:", "protected:")


def top_level(line):
    """The line without its strings, comments and bracketed parts."""
    line = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'|//.*$', "", line)
    out, depth = [], 0
    for ch in line:
        if ch in "([{<":
            depth += 1
        elif ch in ")]}>" and depth:
            depth -= 1
        elif depth == 0:
            out.append(ch)
    return "".join(out)


def names_of(path, library=False):
    """File-scope names of a source file, or None when it must compile alone.

    Maps each name to what declares it: the text of a using-declaration or
    alias, which another file may repeat, or None for a definition."""
    names = {}
    if not os.path.isfile(path):
        return None  # generated when the build runs: compiled alone
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    # Open braces, each True when it opens a namespace: a line is at file
    # scope while every open brace is a namespace's.
    braces = []
    for line in lines:
        stripped = line.strip()
        if re.match(r"#\s*(define|undef)\b", stripped):
            return None
        if re.match(r"#\s*include\s*[<\"].*\.(cpp|cc|inc)[>\"]", stripped):
            return None
        if library and C_API_HEADER.match(stripped):
            return None
        if line and not line[0].isspace() and not line.startswith(SKIP_START) and all(braces):
            m = GTEST.match(line)
            if m:
                names["%s_%s_Test" % (m.group(2), m.group(3))] = None
            elif USING_DECL.match(line):
                m = USING_DECL.match(line)
                names[m.group(2)] = "using " + m.group(1)
            elif ALIAS.match(line):
                m = ALIAS.match(line)
                names[m.group(1)] = "alias " + " ".join(m.group(2).split())
            else:
                m = MATCHER.match(line) or TYPE.match(line) or re.match(r"^using\s+(\w+)\s*=", line)
                if m:
                    names[m.groups()[-1]] = None
                else:
                    m = INSTANTIATE.match(line)
                    if m:
                        names[m.group(2) + "_" + m.group(3)] = None
                    elif not line.startswith(("using namespace", "static_assert", "template")):
                        m = DECL.match(line)
                        if m and library and line[:m.start(1)].rstrip().endswith("::"):
                            m = None
                        if m and m.group(1) not in ("operator", "const", "constexpr", "static", "inline"):
                            names[m.group(1)] = None
                            # The other declarators of the line: "int a = 1, b = 2;".
                            for other in re.findall(r",\s*(\w+)\s*(?==|\[|\{|;|,)", top_level(line)):
                                names[other] = None
        code = re.sub(r'"(\\.|[^"\\])*"|\'(\\.|[^\'\\])*\'|//.*$', "", line)
        namespace = re.match(r"^\s*(inline\s+)?namespace\b[^;{]*\{", code) is not None
        for ch in code:
            if ch == "{":
                braces.append(namespace)
                namespace = False
            elif ch == "}" and braces:
                braces.pop()
    return names


def clash(a, b):
    """Whether two files' names (see names_of) cannot share a batch."""
    return any(a[n] is None or a[n] != b[n] for n in a.keys() & b.keys())


def words_of(path):
    """Every identifier a file mentions, outside comments."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    text = re.sub(r"//[^\n]*", " ", text)
    return set(re.findall(r"[A-Za-z_]\w*", text))


def uses_other(a_names, b_words):
    """Whether a file mentions a name that another defines at file scope
    (other than a using-declaration or alias of the same text)."""
    return any(a_names[n] is None for n in a_names.keys() & b_words)


def main():
    args = sys.argv[1:]
    library = args[:1] == ["--library"]
    if library:
        args = args[1:]
    batch = int(args[0])
    files = args[1:]
    batches = []  # [names, words, files]
    for path in files:
        names = names_of(path, library)
        if names is None or batch < 2:
            continue
        words = words_of(path) if library else set()
        for b in batches:
            if len(b[2]) < batch and not clash(b[0], names) and not (
                    library and (uses_other(b[0], words) or uses_other(names, b[1]))):
                b[0].update(names)
                b[1].update(words)
                b[2].append(path)
                break
        else:
            batches.append([dict(names), set(words), [path]])
    for i, (_, _, paths) in enumerate(batches):
        if len(paths) < 2:
            continue
        for path in paths:
            print(i, path)


if __name__ == "__main__":
    main()
