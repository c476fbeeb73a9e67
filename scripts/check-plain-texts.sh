#!/usr/bin/env bash
# Fails where a QML text may be read as markup. So that nothing needs
# tracing (an alias, a binding, a literal that later takes a name), every
# Text and Label says `textFormat: Text.PlainText` whatever its text, unless
# its text is built by the one escaping helper (`Format.escaped`,
# `Format.marked`, `Format.emojiStyled`) and its format is styled or rich.
# Also fails on a control that draws its title with the style's own label
# (Button, CheckBox, Switch, MenuItem ..., a Dialog's or GroupBox's title),
# whatever the title, and on a ToolTip object other than AppToolTip.
# Only our own controls draw text: every Qt Quick Controls type (the list
# is read from the installed Qt, so a type Qt adds is judged before it is
# used) is either one whose style draws no text, or one whose text, title,
# model text or placeholder the style draws with its own label, which fails
# unless we give the part that draws it (contentItem, delegate, header).
# Building QML from a string (Qt.createQmlObject) and setting a text, title
# or text format from outside its object (Binding, PropertyChanges, an
# assignment) fail too: nothing could check what they make. Qt reads a text
# as markup unless told, and loads every <img src> it finds on the window's
# thread.
# Usage: check-plain-texts.sh [project root]   (default: this script's project)
set -uo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2
python3 - <<'PY'
import os, re, subprocess, sys

HELPER = re.compile(r"^Format\.(escaped|marked|emojiStyled)\s*\(")
TEXT_TYPES = {"Text", "Label"}
# Controls whose title the style draws with an IconLabel or a Label, read as markup.
LABEL_CONTROLS = {"Button", "CheckBox", "Switch", "RadioButton", "MenuItem", "TabButton", "ItemDelegate",
                  "ToolButton", "RoundButton", "DelayButton", "CheckDelegate", "SwitchDelegate",
                  "RadioDelegate", "SwipeDelegate", "MenuBarItem"}
TITLED = {"Dialog", "GroupBox"}
PLAIN = re.compile(r"^(Text|Label|TextEdit)\.PlainText$")
# Qt Quick Controls types whose style draws no text of ours (a text field's
# and a spin box's text is plain input; a Page's title is not drawn).
NO_TEXT = {"AbstractButton", "Action", "ActionGroup", "ApplicationWindow", "BusyIndicator", "ButtonGroup",
           "Calendar", "CalendarModel", "Container", "Control", "Dial", "Drawer", "Frame", "MenuSeparator",
           "Overlay", "Page", "PageIndicator", "Pane", "Popup", "ProgressBar", "RangeSlider", "ScrollBar",
           "ScrollIndicator", "ScrollView", "SelectionRectangle", "Slider", "SpinBox", "SplitHandle", "SplitView",
           "StackView", "SwipeView", "TabBar", "TextArea", "TextField", "ToolBar", "ToolSeparator"}
# Types whose style draws model text or its items' titles with its own
# label, unless we give every part named here.
MODEL_TEXT = {"ComboBox": ("contentItem", "delegate"), "Tumbler": ("delegate",), "MenuBar": ("delegate",),
              "DialogButtonBox": ("delegate",), "HorizontalHeaderView": ("delegate",),
              "VerticalHeaderView": ("delegate",), "DayOfWeekRow": ("delegate",), "MonthGrid": ("delegate",),
              "WeekNumberColumn": ("delegate",), "AbstractDayOfWeekRow": ("delegate",),
              "AbstractMonthGrid": ("delegate",), "AbstractWeekNumberColumn": ("delegate",)}
# The style draws a text field's placeholder with a text that reads markup.
PLACEHOLDER = {"TextField", "TextArea"}
# Set from outside an object, these escape the rules above.
TEXT_PROPERTIES = {"text", "title", "textFormat", "displayText", "placeholderText"}

def mask(src):
    """The source with comments and the insides of strings blanked, same length."""
    out, i, n = list(src), 0, len(src)
    while i < n:
        c = src[i]
        if src.startswith("//", i):
            j = src.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j): out[k] = " "
            i = j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if src[k] != "\n": out[k] = " "
            i = j
        elif c in "\"'`":
            j = i + 1
            while j < n and src[j] != c:
                if src[j] == "\\": out[j] = " "; j += 1
                if j < n and src[j] != "\n": out[j] = " "
                j += 1
            i = j + 1
        else:
            i += 1
    return "".join(out)

OBJECT = re.compile(r"(?:^|(?<=[\s{;:\[,(]))(?:component\s+(\w+)\s*:\s*)?((?:[A-Za-z_]\w*\.)*[A-Z]\w*)\s*\{")
BINDING = re.compile(r"(?:^|(?<=[{;\n]))[ \t]*((?:[A-Za-z_]\w*\.)*[A-Za-z_]\w*)[ \t]*:(?!:)")

def value_end(m, at):
    """Where a binding's value that starts at `at` ends."""
    depth, i, n = 0, at, len(m)
    while i < n:
        c = m[i]
        if c in "([{": depth += 1
        elif c in ")]}":
            if depth == 0: return i
            depth -= 1
        elif depth == 0 and c == ";": return i
        elif depth == 0 and c == "\n":
            before = m[at:i].rstrip()
            rest = m[i:].lstrip()
            if before and (before[-1] in "+-*/?:&|=,(" or rest[:1] in "?:+-*/&|." ):
                pass
            elif before:
                return i
        i += 1
    return n

def objects(path, src):
    m = mask(src)
    starts = {mo.end() - 1: mo for mo in OBJECT.finditer(m)}
    stack, found = [], []
    for i, c in enumerate(m):
        if c == "{":
            mo = starts.get(i)
            if mo:
                obj = {"type": mo.group(2), "component": mo.group(1), "open": i, "bindings": {}, "line": m.count("\n", 0, mo.start(2)) + 1,
                       "start": mo.start(2), "root": not any(s for s in stack if s)}
                stack.append(obj)
                found.append(obj)
            else:
                stack.append(None)
        elif c == "}" and stack:
            obj = stack.pop()
            if obj: obj["close"] = i
    for obj in found:
        body_from, body_to = obj["open"] + 1, obj.get("close", len(m))
        # Only the object's own bindings: skip what nested braces hold.
        depth, i = 0, body_from
        while i < body_to:
            c = m[i]
            if c == "{": depth += 1
            elif c == "}": depth -= 1
            elif depth == 0:
                bm = BINDING.match(m, i) if (i == body_from or m[i - 1] in "{;\n") else None
                if bm:
                    end = value_end(m, bm.end())
                    obj["bindings"][bm.group(1)] = (src[bm.end():end].strip(), m[bm.end():end].strip(),
                                                   m.count("\n", 0, bm.start(1)) + 1, bm.start(1))
                    i = max(end, i + 1)
                    continue
            i += 1
    return found

def qt_controls():
    """Every type name of Qt Quick Controls, from the installed Qt."""
    try:
        qml = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_QML"], capture_output=True, text=True).stdout.strip()
    except OSError:
        qml = ""
    qml = os.environ.get("KV_QT_QML_DIR", qml)
    names = set()
    try:
        types = open(os.path.join(qml, "QtQuick/Templates/plugins.qmltypes"), encoding="utf-8").read()
        names |= set(re.findall(r'"QtQuick\.Templates/(\w+) ', types))
        style = os.path.join(qml, "QtQuick/Controls/Basic")
        names |= {f[:-4] for f in os.listdir(style) if f.endswith(".qml")}
    except OSError:
        pass
    if not names:
        print("check-plain-texts: the Qt Quick Controls types were not found (qtpaths6, KV_QT_QML_DIR)")
        sys.exit(2)
    return names

files = sorted(os.path.join(d, f) for d, _, fs in os.walk("src") for f in fs if f.endswith(".qml"))
parsed = {p: objects(p, open(p, encoding="utf-8").read()) for p in files}

# Types built on a Text or Label, or on a control with the style's label;
# a text type whose root says PlainText is plain wherever it is used.
text_types = {t: False for t in TEXT_TYPES}
label_types = set(LABEL_CONTROLS)
changed = True
while changed:
    changed = False
    for path, objs in parsed.items():
        roots = [(os.path.basename(path)[:-4], o) for o in objs if o["root"]]
        roots += [(o["component"], o) for o in objs if o["component"]]
        for name, o in roots:
            base = o["type"].split(".")[-1] if o["type"].startswith("T.") else o["type"]
            if base in text_types and name not in text_types:
                fmt = o["bindings"].get("textFormat", ("", "", 0))[0]
                text_types[name] = bool(PLAIN.match(fmt)) or text_types[base]
                changed = True
            if base in label_types and "contentItem" not in o["bindings"] and name not in label_types:
                label_types.add(name)
                changed = True

# Objects whose text or title an alias elsewhere in the file feeds.
ALIAS = re.compile(r"\bproperty\s+alias\s+\w+\s*:\s*(\w+)\.(text|title)\b")

LITERAL = r'"[^"\\<&]*"'

def literal_choice(value, masked):
    """A literal without markup, or a condition choosing between such."""
    if re.fullmatch(LITERAL, value.strip()):
        return True
    q = masked.find("?")
    c = masked.find(":", q + 1)
    if q < 0 or c < 0:
        return False
    return bool(re.fullmatch(LITERAL, value[q + 1:c].strip())) and literal_choice(value[c + 1:], masked[c + 1:])

controls = qt_controls()
own_types = {os.path.basename(p)[:-4] for p in parsed} | {o["component"] for objs in parsed.values() for o in objs if o["component"]}
classified = TEXT_TYPES | LABEL_CONTROLS | TITLED | NO_TEXT | set(MODEL_TEXT) | PLACEHOLDER | {"ToolTip", "Menu"}
CREATE = re.compile(r"\bQt\.createQmlObject\s*\(")
ASSIGN_FORMAT = re.compile(r"\.textFormat\s*=(?!=)\s*([\w.]*)")

problems = []
for path, objs in parsed.items():
    masked = mask(open(path, encoding="utf-8").read())
    for m in CREATE.finditer(masked):
        problems.append("%s:%d: Qt.createQmlObject builds QML from a string, which no rule checks" % (path, masked.count("\n", 0, m.start()) + 1))
    for m in ASSIGN_FORMAT.finditer(masked):
        if not PLAIN.match(m.group(1)):
            problems.append("%s:%d: textFormat assigned other than plain: %s" % (path, masked.count("\n", 0, m.start()) + 1, m.group(1)))
    fed = {}
    for m in ALIAS.finditer(mask(open(path, encoding="utf-8").read())):
        fed.setdefault(m.group(1), set()).add(m.group(2))
    for o in objs:
        t = o["type"].split(".")[-1]
        b = o["bindings"]
        oid = b.get("id", ("",))[0]
        text, mtext, line, _ = b.get("text", ("", "", o["line"], 0))
        has_text = "text" in b or "text" in fed.get(oid, ())
        where = "%s:%d: %s" % (path, line, t)
        fmt = b.get("textFormat", ("", "", 0, 0))[0]
        if fmt and not PLAIN.match(fmt) and not (HELPER.match(text) and "text" not in fed.get(oid, ())):
            problems.append("%s: %s text not built by Format.escaped/marked/emojiStyled: %s" % (where, fmt, text or "(alias)"))
        elif t in TEXT_TYPES and not fmt:
            problems.append("%s: without textFormat: Text.PlainText: %s" % (where, text or "(no text here)"))
        elif t in text_types and not text_types[t] and has_text and not fmt:
            problems.append("%s: text without textFormat: Text.PlainText: %s" % (where, text or "(alias)"))
        elif t in label_types and has_text and "contentItem" not in b:
            problems.append("%s: the style's label reads this text as markup (use an App control): %s" % (where, text or "(alias)"))
        has_title = "title" in b or "title" in fed.get(oid, ())
        if t in TITLED and has_title and "header" not in b and "label" not in b:
            tline = b["title"][2] if "title" in b else o["line"]
            problems.append("%s:%d: %s: the style's title reads as markup: %s" % (path, tline, t, b.get("title", ("(alias)",))[0]))
        qualified = o["type"].startswith("T.")
        if t in controls and t not in own_types and not qualified:
            missing = [part for part in MODEL_TEXT.get(t, ()) if part not in b]
            if missing:
                problems.append("%s:%d: %s: the style draws its model text with its own label (give it %s)" % (path, o["line"], t, " and ".join(missing)))
            elif t == "Menu" and "delegate" not in b and any(n is not o and n["type"] == "Menu" and o["open"] < n["start"] < o.get("close", 0) for n in objs):
                problems.append("%s:%d: Menu: the style draws a sub-menu's title with its own label (give it a delegate)" % (path, o["line"]))
            elif t in PLACEHOLDER and "placeholderText" in b and not literal_choice(*b["placeholderText"][:2]):
                problems.append("%s:%d: %s: the style's placeholder reads this text as markup: %s" % (path, b["placeholderText"][2], t, b["placeholderText"][0]))
            elif t not in classified:
                problems.append("%s:%d: %s: a Qt Quick Controls type this check does not know; say in scripts/check-plain-texts.sh whether its style draws text" % (path, o["line"], t))
        if t in ("Binding", "PropertyChanges"):
            named = b.get("property", ("",))[0].strip("\"'")
            for prop in sorted(TEXT_PROPERTIES & (set(b) | {named})):
                problems.append("%s:%d: %s: sets %s from outside its object, where no rule sees it; bind it in the object" % (path, o["line"], t, prop))
        if t == "ToolTip" and os.path.basename(path) != "AppToolTip.qml" and "contentItem" not in b:
            problems.append("%s:%d: ToolTip: the style's tooltip reads its text as markup (use AppToolTip)" % (path, o["line"]))
if problems:
    print("texts that can be read as markup (docs/controls.md, Plain text):")
    print("\n".join(problems))
    sys.exit(1)
PY
