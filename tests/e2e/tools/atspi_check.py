#!/usr/bin/python3
"""Reads a running program's accessibility tree over AT-SPI and checks the
roles, names, states and relations its main window must expose.

Usage: atspi_check.py PROGRAM [--keys | --editor]
  PROGRAM: bookreviews, calendardemo or toolbardemo; --keys drives the
  calendar by keys, --editor checks bookreviews started in editor mode.
Exits 0 when every check holds; prints each failed check and exits 1 else.
"""
import sys
import time

import pyatspi

program = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


def find_app(name, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.2)
    sys.exit("no application %r on the AT-SPI bus" % name)


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def role(node):
    return node.getRoleName()


def states(node):
    return node.getState()


def named(nodes, name, role_name=None):
    return [n for n in nodes if n.name == name and (role_name is None or role(n) == role_name)]


def one(nodes, name, role_name=None):
    found = named(nodes, name, role_name)
    check(len(found) >= 1, "no %s named %r" % (role_name or "node", name))
    return found[0] if found else None


def relation_targets(node, kind):
    targets = []
    for rel in node.getRelationSet():
        if rel.getRelationType() == kind:
            targets += [rel.getTarget(i) for i in range(rel.getNTargets())]
    return targets


def gone(error):
    """True for the error of an object that left the bus while it was read."""
    return "No such object path" in str(error) or "UnknownObject" in str(error)


app = find_app(program)
# The main window comes up after the splash in bookreviews: wait for it. A
# window that closes while it is read (the splash) leaves the bus in between:
# the tree is read again.
ready = {"bookreviews": "Title:", "calendardemo": "Next", "toolbardemo": "New"}[program]
end = time.time() + 30
while True:
    try:
        frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
        frames = [f for f in frames if f is not None and role(f) in ("frame", "dialog")]
        tree = [n for f in frames for n in walk(f)]
        main = [f for f in frames if role(f) == "frame" and named(list(walk(f)), ready)]
        seen = [(role(f), f.name) for f in frames]
    except Exception as error:  # GLib.Error from the bus
        if not gone(error) or time.time() > end:
            raise
        time.sleep(0.3)
        continue
    if main or time.time() > end:
        break
    time.sleep(0.3)

check(bool(main), "the main window is no frame: %r" % seen)

if program == "bookreviews":
    editor = "--editor" in sys.argv[2:]
    # Labels name the boxes they stand for and relate to them; the relation
    # sits on the text box a screen reader focuses, both ways.
    for label_text in ["Title:", "Author:", "ISBN:", "Publisher:", "Price (US$):",
                       "Source Code:"]:
        label = one(tree, label_text, "label")
        if label is None:
            continue
        targets = relation_targets(label, pyatspi.RELATION_LABEL_FOR)
        check(len(targets) >= 1, "label %r relates to no control" % label_text)
        boxes = [t for t in targets if role(t) == "text"]
        check(len(boxes) == 1, "label %r is the label of no text box (targets: %r)"
              % (label_text, [(role(t), t.name) for t in targets]))
        for box in boxes:
            check(box.name == label_text, "text box of %r is named %r" % (label_text, box.name))
            check(label in relation_targets(box, pyatspi.RELATION_LABELLED_BY),
                  "text box %r is not labelled by its label" % label_text)
        for box in boxes or named(tree, label_text, "text"):
            # Editor mode: a field of the editable dataset is editable before
            # editing starts; browsing, every field is read only.
            st = states(box)
            editable = st.contains(pyatspi.STATE_EDITABLE) and not st.contains(
                pyatspi.STATE_READ_ONLY)
            check(editable == editor, "text box %r is %s" %
                  (label_text, "editable while browsing" if editable else "read only"))
    # The ratings: groups named by their labels, holding radio buttons.
    for title in ["Technical Contents Quality:", "Quality of Writing:", "Value for Money:",
                  "Overall Assessment:"]:
        groups = [n for n in named(tree, title) if role(n) != "label"]
        check(len(groups) >= 1, "no rating group named %r" % title)
        if groups:
            radios = [n for n in walk(groups[0]) if role(n) == "radio button"]
            check([r.name for r in radios] == ["Bad", "Poor", "Fair", "Good", "Best"] or
                  len(radios) == 0 and False,
                  "group %r items: %r" % (title, [(role(n), n.name) for n in walk(groups[0])]))
            checked = [r for r in radios if states(r).contains(pyatspi.STATE_CHECKED)]
            check(len(checked) <= 1, "group %r has several checked items" % title)
    # The navigator: a group of named buttons.
    nav = one(tree, "Reviews")
    if nav is not None:
        buttons = [n for n in walk(nav) if role(n) == "push button"]
        names = [b.name for b in buttons]
        for expected in ["First record", "Prior record", "Next record", "Last record"]:
            check(expected in names, "navigator lacks button %r (has %r)" % (expected, names))
        check(states(nav).contains(pyatspi.STATE_FOCUSABLE), "navigator is not focusable")
    # The status caption "(n/m)" is readable.
    check(any(n.name.startswith("(1/") for n in tree), "no node reads the '(n/m)' caption")
    # The cover is named by its label.
    check(any(n.name == "Cover:" and role(n) != "label" for n in tree), "the cover has no name")

elif program == "calendardemo":
    tables = [n for n in tree if role(n) == "table"]
    check(len(tables) == 1, "no calendar table (roles: %r)" % sorted({role(n) for n in tree}))
    if tables:
        table = tables[0]
        check(table.name != "", "the calendar table has no name (the month)")
        cells = [n for n in walk(table) if role(n) == "table cell"]
        days = [c for c in cells if c.name.isdigit()]
        check(28 <= len(days) <= 31, "calendar shows %d day cells" % len(days))
        selected = [c for c in days if states(c).contains(pyatspi.STATE_SELECTED)]
        check(len(selected) == 1, "%d selected days" % len(selected))
        check(all("yellow" in c.description for c in days),
              "day descriptions lack the colour: %r" % [c.description for c in days[:3]])
        headers = [n for n in walk(table) if role(n) in ("column header", "table column header")]
        check(len(headers) == 7, "%d weekday headers" % len(headers))
    for name in ["Next", "Prior", "Color Day 8", "Lots Of Colors"]:
        one(tree, name, "push button")
    if tables and len(sys.argv) > 2 and sys.argv[2] == "--keys":
        # Keys alone: Page Down shows the next month, Right selects the next
        # day; the tree tells what the screen shows.
        import subprocess

        def selected_day():
            for c in walk(tables[0]):
                if role(c) == "table cell" and states(c).contains(pyatspi.STATE_SELECTED):
                    return c.name
            return None

        month0, day0 = tables[0].name, selected_day()
        subprocess.run(["xdotool", "key", "--delay", "80", "Page_Down"], check=True)
        time.sleep(0.5)
        check(tables[0].name != month0, "Page Down left the month at %r" % month0)
        day1 = selected_day()
        subprocess.run(["xdotool", "key", "--delay", "80", "Right"], check=True)
        time.sleep(0.5)
        check(selected_day() not in (None, day1), "Right did not select another day")

elif program == "toolbardemo":
    for hint in ["New", "Open", "Save", "Print", "Cut", "Copy", "Paste", "Help"]:
        found = [n for n in named(tree, hint) if role(n) in ("push button", "check box")]
        check(len(found) >= 1, "no toolbar button named %r" % hint)
        for b in found:
            check(states(b).contains(pyatspi.STATE_FOCUSABLE), "button %r not focusable" % hint)
    grouped = [n for n in named(tree, "Save") if role(n) == "check box"]
    check(any(states(b).contains(pyatspi.STATE_CHECKED) for b in grouped),
          "the pressed Save button of the left toolbar is not checked")
    one(tree, "Show/Hide Toolbars (Demo)", "push button")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
