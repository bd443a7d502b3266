#!/usr/bin/env python3
"""Lists the message ids the client looks up, read from its source.

Every call of FormatGameMessage, FormatGameMessage2 and FormatGameMessage3
(game message maps 0, 1 and 2) under the source folder is read, and its first
argument is followed to the ids it can be; so is the message argument of the
other functions that look one up (ENTRY_POINTS):

- an integer literal, or each branch of a conditional;
- a named constant (an enumerator or a constant initialised with a number),
  looked for in the file, then its header or source, then anywhere if the
  name is defined only once;
- a table indexed by anything: every number of its initialiser;
- a field or column of a table's rows, reached through the table
  (kRows[i].caption, kLabels[i][0], kRows[i].choices[c].message), a
  range-for variable over it or a reference to one of its rows: that field
  of every row, by its designated initialiser or its place in the row's
  struct (found in the file, its header or source, or anywhere if its name
  is defined once);
- a member (m_...): every value assigned to it, or given in a constructor's
  initialiser list, in the file and its header or source;
- a local variable: every value assigned to it in the function;
- a parameter of the enclosing function (or named lambda): the matching
  argument of every call of that function in the file and its header or
  source, or, when those give no id, in any file;
- a call of a function defined there: every value it returns.

Id 0 stands for no message and is left out. What cannot be followed is listed, not guessed: a sum of a base and a
variable ("computed"), a member or record field, and anything else
("unresolved"), each with its place.

Output, one line each, sorted:
  id <map> <id> <file>:<line>        (the first place that can look it up)
  computed <map> <file>:<line> <expression>
  unresolved <map> <file>:<line> <expression>
"""

import argparse
import os
import re
import sys

CALL = re.compile(r"\bFormatGameMessage([23]?)\s*\(")
IDENT = r"[A-Za-z_]\w*"
NUMBER = re.compile(r"^(\d+)[uUlL]*$")
# The other functions that look a message id up in the first map, and the
# argument that holds it: a draw list's message text and label box, and the
# screen-title banner.
ENTRY_POINTS = [("AddMessageText", 0), ("AddLabelBoxXYWH", 5), ("ShowTitleWindow", 1)]
KEYWORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "static_cast", "else"}


class Source:
    def __init__(self, root, rel):
        self.rel = rel
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            raw = f.read()
        self.raw = raw
        self.text = strip_comments(raw)
        self.lines = [0]
        for i, c in enumerate(self.text):
            if c == "\n":
                self.lines.append(i + 1)

    def line_of(self, pos):
        lo, hi = 0, len(self.lines) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.lines[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1


def strip_comments(text):
    """Blanks comments and the insides of string and character literals,
    keeping every offset."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == '"' and text[max(0, i - 1)] == "R" and re.match(r'"([^(]*)\(', text[i:]):
            delim = re.match(r'"([^(]*)\(', text[i:]).group(1)
            end = text.find(")" + delim + '"', i)
            end = n if end < 0 else end + len(delim) + 2
            for k in range(i + 1, end - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = end
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(text, pos, open_c="(", close_c=")"):
    """The offset of the bracket closing the one at pos."""
    depth = 0
    for i in range(pos, len(text)):
        if text[i] == open_c:
            depth += 1
        elif text[i] == close_c:
            depth -= 1
            if depth == 0:
                return i
    return len(text)


def split_args(text):
    """Splits an argument list at its top-level commas."""
    args, depth, start = [], 0, 0
    angle = 0
    for i, c in enumerate(text):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "," and depth == 0:
            args.append(text[start:i])
            start = i + 1
    args.append(text[start:])
    del angle
    return [" ".join(a.split()) for a in args]


def balanced_prefix(expr):
    """expr up to a closing bracket it did not open (the end of an if's
    condition that declares the name) or a comma outside brackets (the next
    name of a declaration)."""
    depth = 0
    for i, c in enumerate(expr):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
            if depth < 0:
                return expr[:i]
        elif c == "," and depth == 0:
            return expr[:i]
    return expr


def split_chain(expr):
    """(base, [(kind, text)]) of name[index], name.field and name->field
    steps, at least one; None for any other expression."""
    m = re.match(r"^(" + IDENT + r")\s*", expr)
    if not m:
        return None
    base, i, steps = m.group(1), m.end(), []
    while i < len(expr):
        if expr[i] == "[":
            close = matching(expr, i, "[", "]")
            if close >= len(expr):
                return None
            steps.append(("[", expr[i + 1:close]))
            i = close + 1
        else:
            f = re.match(r"\s*(?:\.|->)\s*(" + IDENT + r")\s*", expr[i:])
            if not f:
                return None
            steps.append((".", f.group(1)))
            i += f.end()
    return (base, steps) if steps else None


def braced_items(text):
    """The items of a braced initialiser, without a trailing empty one."""
    text = text.strip()
    if not text.startswith("{"):
        return []
    inner = text[1:matching(text, 0, "{", "}")]
    items = [a.strip() for a in split_args(inner)]
    if items and not items[-1]:
        items.pop()
    return items


def element_type(declared):
    """The element type of a table declared as `declared NAME[...]` or
    `std::array<TYPE, N> NAME`."""
    m = re.search(r"array\s*<\s*([\w:]+)", declared)
    if m:
        return m.group(1)
    if declared.startswith("struct"):
        return "struct{" + declared[declared.index("{") + 1:declared.rindex("}")] + "}"
    words = [w for w in re.findall(r"[\w:]+", declared)
             if w not in ("static", "constexpr", "const", "inline", "extern", "struct", "unsigned")]
    return words[-1] if words else None


def parse_fields(body):
    """[(name, type, is array)] of the data members of a struct body."""
    # Member functions' bodies and nested blocks go; their statements end.
    flat, depth, i = [], 0, 0
    while i < len(body):
        c = body[i]
        if c == "{":
            close = matching(body, i, "{", "}")
            before = "".join(flat).rstrip()
            if before.endswith(")") or re.search(r"\b(?:const|override|noexcept)$", before):
                flat.append(";")  # a function's body
            else:
                flat.append(body[i:close + 1])
            i = close + 1
            continue
        flat.append(c)
        i += 1
    fields = []
    for statement in "".join(flat).split(";"):
        statement = re.sub(r"^\s*(?:(?:public|private|protected)\s*:\s*)+", "", statement).strip()
        if not statement or "(" in statement.split("=")[0].split("{")[0]:
            continue
        if re.match(r"^(?:static|using|typedef|friend|enum|struct|class|template)\b", statement):
            continue
        parts = split_args(statement)
        kind = None
        for k, part in enumerate(parts):
            part = re.split(r"=|\{", part)[0].strip()
            m = re.search(r"(" + IDENT + r")\s*((?:\[[^\]]*\]\s*)*)$", part)
            if not m:
                break
            if k == 0:
                kind = part[:m.start()].replace("const", "").replace("*", "").replace("&", "").strip() or None
            fields.append((m.group(1), kind, bool(m.group(2))))
    return fields


def top_level(expr, op):
    """The offset of op at the top level of expr, or -1."""
    depth = 0
    for i, c in enumerate(expr):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0 and expr.startswith(op, i):
            return i
    return -1


class Scanner:
    def __init__(self, root):
        self.root = root
        self.files = {}
        for folder, _, names in os.walk(root):
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    rel = os.path.relpath(os.path.join(folder, name), root)
                    self.files[rel] = Source(root, rel)
        # name -> [(file, value)] of every "NAME = number" and "NAME{number}"
        self.constants = {}
        definition = re.compile(r"\b(" + IDENT + r")\s*(?:=\s*|\{\s*)(\d+)[uUlL]*\s*[,;}]")
        for rel, src in self.files.items():
            for m in definition.finditer(src.text):
                self.constants.setdefault(m.group(1), []).append((rel, int(m.group(2))))
        self.visiting = set()
        self.memo = {}
        self.definitions = None

    # -- places --------------------------------------------------------------

    def partner(self, rel):
        base, ext = os.path.splitext(rel)
        return base + (".h" if ext == ".cpp" else ".cpp")

    def enclosing_function(self, src, pos):
        """(name, parameter list, body start, body end) of the innermost
        function or named lambda around pos, or None."""
        text = src.text
        depth = 0
        i = pos
        while i > 0:
            i -= 1
            c = text[i]
            if c == "}":
                depth += 1
            elif c == "{":
                if depth > 0:
                    depth -= 1
                    continue
                head = text[max(0, i - 600):i].rstrip()
                while True:
                    trimmed = re.sub(r"\s*\b(?:const|override|noexcept|final|mutable)$", "", head)
                    trimmed = re.sub(r"\s*->\s*[\w:<>*&]+$", "", trimmed)
                    if trimmed == head:
                        break
                    head = trimmed
                if head.endswith(")"):
                    close = len(head) - 1
                    d = 0
                    j = close
                    while j >= 0:
                        if head[j] == ")":
                            d += 1
                        elif head[j] == "(":
                            d -= 1
                            if d == 0:
                                break
                        j -= 1
                    params = head[j + 1:close]
                    before = head[:j].rstrip()
                    m = re.search(r"(" + IDENT + r")\s*$", before)
                    lam = re.search(r"(" + IDENT + r")\s*=\s*\[[^\]]*\]\s*$", before)
                    if lam:
                        return (lam.group(1), params, i, matching(text, i, "{", "}"))
                    if m and m.group(1) not in KEYWORDS:
                        return (m.group(1), params, i, matching(text, i, "{", "}"))
                # A block of a statement: look further out.
        return None

    # -- resolution ----------------------------------------------------------

    def resolve(self, expr, src, pos, depth=0):
        """(ids, faults): the ids expr can be at pos of src, and what could
        not be followed as (kind, text)."""
        expr = " ".join(expr.split())
        if depth > 6 or not expr:
            return set(), [("unresolved", expr)]
        # Casts and parentheses around the value.
        for pattern in (r"^static_cast<[^>]*>\((.*)\)$", r"^(?:DWORD|int|UINT|LONG|WORD|unsigned)\s*\((.*)\)$",
                        r"^\((?:DWORD|int|UINT|LONG|WORD|unsigned)\)\s*(.*)$", r"^\((.*)\)$"):
            m = re.match(pattern, expr)
            if m and (not pattern.endswith(r"\((.*)\)$") or matching(expr, expr.index("(")) == len(expr) - 1):
                return self.resolve(m.group(1), src, pos, depth + 1)
        m = NUMBER.match(expr)
        if m:
            return {int(m.group(1))}, []
        q = top_level(expr, "?")
        if q >= 0:
            rest = expr[q + 1:]
            colon = top_level(rest, ":")
            if colon >= 0:
                a, fa = self.resolve(rest[:colon], src, pos, depth + 1)
                b, fb = self.resolve(rest[colon + 1:], src, pos, depth + 1)
                return a | b, fa + fb
        for op in ("+", "-"):
            if top_level(expr, op) > 0:
                return set(), [("computed", expr)]
        chain = split_chain(expr)
        if chain and (len(chain[1]) > 1 or chain[1][0][0] != "[" or self.row_binding(chain[0], src, pos)):
            found = self.chain_values(chain[0], chain[1], src, pos, depth)
            if found is not None:
                return found
        m = re.match(r"^(" + IDENT + r")\s*\[.*\]$", expr)
        if m:
            return self.table(m.group(1), src, expr)
        m = re.match(r"^((?:" + IDENT + r"::)*)(" + IDENT + r")\s*\((.*)\)$", expr)
        if m and matching(expr, expr.index("(")) == len(expr) - 1:
            return self.returns(m.group(2), src, expr, depth)
        m = re.match(r"^(?:" + IDENT + r"::)*(" + IDENT + r")$", expr)
        if m:
            return self.name(m.group(1), src, pos, expr, depth)
        return set(), [("unresolved", expr)]

    def constant(self, name, src):
        defs = self.constants.get(name, [])
        for rel in (src.rel, self.partner(src.rel)):
            values = {v for r, v in defs if r == rel}
            if values:
                return values
        values = {v for _, v in defs}
        return values if len(values) == 1 and len(defs) <= 2 else None

    def name(self, name, src, pos, expr, depth):
        func = self.enclosing_function(src, pos)
        if func:
            fname, params, start, end = func
            body = src.text[start:end]
            # A local: every value assigned to it in the function.
            assigned = re.compile(r"(?<![=!<>+\-*/])\b" + re.escape(name) + r"\s*(?:=(?!=)\s*|\{)([^;{}]+?)\s*[;}]")
            values, faults, found = set(), [], False
            for m in assigned.finditer(body):
                found = True
                v, f = self.resolve(balanced_prefix(m.group(1)), src, start + m.start(), depth + 1)
                values |= v
                faults += f
            # A parameter: the arguments of the function's calls.
            plist = split_args(params) if params.strip() else []
            for index, p in enumerate(plist):
                p = p.split("=")[0].strip()
                if re.search(r"\b" + re.escape(name) + r"$", p):
                    found = True
                    v, f = self.callers(fname, index, src, depth)
                    values |= v
                    faults += f
            if found:
                return values, faults
            rows = self.row_binding(name, src, pos)
            if rows is not None:
                return self.resolve_items(rows, src, pos, depth)
        if name.startswith("m_"):
            found = self.member_values(name, src, depth)
            if found is not None:
                return found
        values = self.constant(name, src)
        if values is not None:
            return values, []
        return set(), [("unresolved", expr)]

    # -- tables of rows ------------------------------------------------------

    def row_binding(self, name, src, pos):
        """The rows (items) a name stands for at pos: the range-for variable
        over a table, or a reference to a row of one (auto& row =
        kRows[i]); None for anything else."""
        func = self.enclosing_function(src, pos)
        if not func:
            return None
        _, _, start, end = func
        body = src.text[start:end]
        n = re.escape(name)
        m = re.search(r"\bfor\s*\([^;:()]*?[\s&*]" + n + r"\s*:\s*([^)]+)\)", body)
        if m:
            target = " ".join(m.group(1).split())
            chain = split_chain(target + "[0]")
            if chain:
                return self.chain_items(chain[0], chain[1], src, start + m.start())
            return None
        m = re.search(r"(?:\bauto|\b" + IDENT + r")\s*(?:const\s*)?[&*]\s*" + n + r"\s*=\s*&?\s*([^;]+);", body)
        if m:
            chain = split_chain(" ".join(m.group(1).split()))
            if chain and chain[1][-1][0] == "[":
                return self.chain_items(chain[0], chain[1], src, start + m.start())
        return None

    def chain_values(self, base, steps, src, pos, depth):
        items = self.chain_items(base, steps, src, pos)
        if items is None:
            return None
        return self.resolve_items(items, src, pos, depth)

    def resolve_items(self, items, src, pos, depth):
        values, faults = set(), []
        for text, _, _ in items:
            if text.startswith("{"):
                # A whole row or array: every number in it.
                values |= {int(x) for x in re.findall(r"(?<![\w.])(\d+)[uUlL]*\b(?!\.)", text)}
                continue
            v, f = self.resolve(text, src, pos, depth + 1)
            values |= v
            faults += f
        return values, faults

    def chain_items(self, base, steps, src, pos):
        """The initialiser items (text, struct type, is array) that
        base followed by steps ([index], .field, ->field) can be, or None
        when base is no table or row variable known here."""
        rows = None
        if steps and steps[0][0] == "[":
            table = self.table_definition(base, src, pos)
            if table:
                text, type_name, home = table
                rows = [(item, type_name, False) for item in braced_items(text)]
                steps = steps[1:]
        if rows is None:
            rows = self.row_binding(base, src, pos)
            if rows is None:
                return None
        for kind, what in steps:
            out = []
            for text, type_name, _ in rows:
                if kind == "[":
                    items = braced_items(text) if text.startswith("{") else []
                    literal = NUMBER.match(what.strip())
                    if literal:
                        # A fixed column.
                        k = int(literal.group(1))
                        items = items[k:k + 1]
                    out += [(item, type_name, False) for item in items]
                    continue
                if not text.startswith("{"):
                    continue
                items = braced_items(text)
                designated = [i for i in items if re.match(r"^\." + re.escape(what) + r"\s*=", i)]
                if designated:
                    out.append((designated[0].split("=", 1)[1].strip(), None, False))
                    continue
                fields = self.struct_fields(type_name, src)
                if fields is None:
                    return None
                index = next((k for k, f in enumerate(fields) if f[0] == what), None)
                if index is None:
                    return None
                if index < len(items):
                    out.append((items[index], fields[index][1], fields[index][2]))
            rows = out
        return rows

    def table_definition(self, name, src, pos):
        """(initialiser text, element type, file) of the table called name:
        a local of the function around pos, else one of the file, its header
        or source."""
        n = re.escape(name)
        pattern = re.compile(r"((?:struct\s*\{[^{}]*\}|[\w:<>,\s*]+?))\s*\b" + n +
                             r"\s*((?:\[[^\]]*\]\s*)*)(?:=\s*)?\{")
        places = []
        func = self.enclosing_function(src, pos)
        if func:
            places.append((src, func[2], func[3]))
        for rel in (src.rel, self.partner(src.rel)):
            other = self.files.get(rel)
            if other:
                places.append((other, 0, len(other.text)))
        for other, start, end in places:
            for m in pattern.finditer(other.text, start, end):
                declared = " ".join(m.group(1).split())
                if not m.group(2) and "array<" not in declared:
                    continue
                brace = m.end() - 1
                text = other.text[brace:matching(other.text, brace, "{", "}") + 1]
                type_name = element_type(declared)
                if "array<" in declared and text.startswith("{{") and len(braced_items(text)) == 1:
                    text = braced_items(text)[0]
                if type_name and type_name.startswith("struct{"):
                    type_name = ("inline", type_name[len("struct{"):-1])
                return text, type_name, other.rel
        return None

    def struct_fields(self, type_name, src):
        """[(name, type, is array)] of the members of a struct, in order."""
        if type_name is None:
            return None
        if isinstance(type_name, tuple):
            return parse_fields(type_name[1])
        short = type_name.split("::")[-1]
        key = ("fields", short, src.rel)
        if key in self.memo:
            return self.memo[key]
        pattern = re.compile(r"\b(?:struct|class)\s+" + re.escape(short) + r"\s*(?:final\s*)?(?::[^{;]*)?\{")
        found = []
        for rel in (src.rel, self.partner(src.rel)):
            other = self.files.get(rel)
            if other:
                found += [(other, m) for m in pattern.finditer(other.text)]
        if not found:
            everywhere = [(o, m) for o in self.files.values() for m in pattern.finditer(o.text)]
            if len(everywhere) == 1:
                found = everywhere
        fields = None
        if found:
            other, m = found[0]
            brace = m.end() - 1
            fields = parse_fields(other.text[brace + 1:matching(other.text, brace, "{", "}")])
        self.memo[key] = fields
        return fields

    def member_values(self, name, src, depth):
        """Every value assigned to a member in the file and its header or
        source, or given in a constructor's initialiser list."""
        values, faults, found = set(), [], False
        n = re.escape(name)
        assigned = re.compile(r"(?<![\w.>])" + n + r"\s*=(?!=)\s*([^;]+);")
        initialised = re.compile(r"[:,]\s*" + n + r"\s*[({]([^(){}]*)[)}]")
        for rel in (src.rel, self.partner(src.rel)):
            other = self.files.get(rel)
            if not other:
                continue
            for pattern in (assigned, initialised):
                for m in pattern.finditer(other.text):
                    found = True
                    v, f = self.resolve(balanced_prefix(m.group(1)), other, m.start(), depth + 1)
                    values |= v
                    faults += f
        return (values, faults) if found else None

    def table(self, name, src, expr):
        for rel in (src.rel, self.partner(src.rel)):
            other = self.files.get(rel)
            if not other:
                continue
            m = re.search(r"\b" + re.escape(name) + r"\s*\[[^\]]*\]\s*=\s*\{", other.text)
            if m:
                brace = m.end() - 1
                body = other.text[brace:matching(other.text, brace, "{", "}")]
                numbers = {int(x) for x in re.findall(r"(?<![\w.])(\d+)[uUlL]*\b(?!\.)", body)}
                return numbers, []
        return set(), [("unresolved", expr)]

    def returns(self, fname, src, expr, depth):
        key = ("returns", fname, src.rel)
        if key in self.memo:
            return self.memo[key]
        if key in self.visiting:
            return set(), []
        self.visiting.add(key)
        try:
            self.memo[key] = self.returns_of(fname, src, expr, depth)
            return self.memo[key]
        finally:
            self.visiting.discard(key)

    def returns_of(self, fname, home, expr, depth):
        if True:
            values, faults, found = set(), [], False
            for rel in (home.rel, self.partner(home.rel)):
                other = self.files.get(rel)
                if not other:
                    continue
                for m in re.finditer(r"\b" + re.escape(fname) + r"\s*\(", other.text):
                    close = matching(other.text, m.end() - 1)
                    after = other.text[close + 1:close + 80]
                    brace = re.match(r"\s*(?:const|override|noexcept|\s)*\{", after)
                    if not brace:
                        continue
                    start = close + 1 + brace.end() - 1
                    end = matching(other.text, start, "{", "}")
                    found = True
                    for r in re.finditer(r"\breturn\s+([^;]+);", other.text[start:end]):
                        v, f = self.resolve(r.group(1), other, start + r.start(), depth + 1)
                        values |= v
                        faults += f
            if not found:
                return set(), [("unresolved", expr)]
            return values, faults

    def callers(self, fname, index, home, depth):
        key = ("callers", fname, index, home.rel)
        if key in self.memo:
            return self.memo[key]
        if key in self.visiting:
            return set(), []
        self.visiting.add(key)
        try:
            self.memo[key] = self.callers_of(fname, index, home, depth)
            return self.memo[key]
        finally:
            self.visiting.discard(key)

    def callers_of(self, fname, index, home, depth):
        values, faults = self.callers_in(fname, index, home, depth, (home.rel, self.partner(home.rel)))
        if not values:
            # A member function called from other files (a scene's
            # dialog.SetMessage(id)): its callers in the files that include
            # its header, or anywhere when no other function has its name.
            header = os.path.splitext(home.rel)[0] + ".h"
            unique = self.definition_count(fname) == 1
            others = [rel for rel in sorted(self.files) if rel not in (home.rel, self.partner(home.rel)) and
                      (unique or self.includes(rel, header) or self.includes(self.partner(rel), header))]
            more, more_faults = self.callers_in(fname, index, home, depth, others)
            if more:
                values |= more
                faults += more_faults
        return values, faults

    def includes(self, rel, header):
        other = self.files.get(rel)
        return bool(other) and ('#include "' + header + '"') in other.raw

    def definition_count(self, fname):
        """How many functions of that name the source defines (with a
        body); a name defined once has no namesake whose calls would mix
        in."""
        if self.definitions is None:
            self.definitions = {}
            for src in self.files.values():
                for m in re.finditer(r"(" + IDENT + r")\s*\(", src.text):
                    close = matching(src.text, m.end() - 1)
                    after = src.text[close + 1:close + 80]
                    if re.match(r"\s*(?:const|override|noexcept|final|\s)*(?:->\s*[\w:<>*&]+\s*)?\{", after):
                        if m.group(1) not in KEYWORDS:
                            self.definitions[m.group(1)] = self.definitions.get(m.group(1), 0) + 1
        return self.definitions.get(fname, 0)

    def callers_in(self, fname, index, home, depth, places):
        if True:
            values, faults = set(), []
            for rel in places:
                other = self.files.get(rel)
                if not other:
                    continue
                for m in re.finditer(r"(?<![\w:~])" + re.escape(fname) + r"\s*\(", other.text):
                    close = matching(other.text, m.end() - 1)
                    after = other.text[close + 1:close + 40]
                    if re.match(r"\s*(?:const\s*)?(?:override\s*)?[{:]|\s*->", after):
                        continue  # a definition
                    before = other.text[max(0, m.start() - 40):m.start()]
                    if re.search(r"(?:\b(?:void|bool|int|DWORD|LPCWSTR|CString|CStringW|auto)|[*&])\s*$", before):
                        continue  # a declaration
                    args = split_args(other.text[m.end():close])
                    if index < len(args) and args[index]:
                        v, f = self.resolve(args[index], other, m.start(), depth + 1)
                        values |= v
                        faults += [(k, "%s (argument of %s at %s:%d)" % (t, fname, rel, other.line_of(m.start())))
                                   for k, t in f]
            return values, faults

    # -- the list ------------------------------------------------------------

    def scan(self):
        ids, faults = {}, []
        for rel in sorted(self.files):
            if rel == os.path.join("data", "formatmsg.h"):
                continue  # the lookups themselves
            src = self.files[rel]
            calls = [(m, {"": 0, "2": 1, "3": 2}[m.group(1)], 0) for m in CALL.finditer(src.text)]
            for name, index in ENTRY_POINTS:
                for m in re.finditer(r"(?<![\w:~])" + name + r"\s*\(", src.text):
                    close = matching(src.text, m.end() - 1)
                    after = src.text[close + 1:close + 40]
                    before = src.text[max(0, m.start() - 40):m.start()]
                    if re.match(r"\s*(?:const\s*)?(?:override\s*)?[{;]", after) and re.search(r"\b(?:void|BOOL|CImageFont\s*\*)\s*$", before):
                        continue  # its declaration or definition
                    calls.append((m, 0, index))
            for m, which, index in calls:
                close = matching(src.text, m.end() - 1)
                args = split_args(src.text[m.end():close])
                if index >= len(args):
                    continue
                first = args[index]
                if index and not re.search(r"[A-Za-z0-9_]", first):
                    continue
                place = "%s:%d" % (rel, src.line_of(m.start()))
                values, problems = self.resolve(first, src, m.start())
                for v in values:
                    if v != 0:
                        ids.setdefault((which, v), place)
                for kind, text in problems:
                    faults.append((kind, which, place, text))
        return ids, faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("source", help="the client's source folder (src)")
    args = parser.parse_args()
    ids, faults = Scanner(args.source).scan()
    for (which, value), place in sorted(ids.items()):
        print("id %d %d %s" % (which, value, place))
    for kind, which, place, text in sorted(set(faults)):
        print("%s %d %s %s" % (kind, which, place, text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
