#!/usr/bin/env python3
"""Write a large, positioned Petri net for the benches: PREFIX.pnml and,
unless --no-dot, PREFIX.dot (the same picture for Graphviz's `neato -n2`).

    bench/gen_net.py N [-o PREFIX] [--seed S] [--spacing D]
                       [--pages P] [--page-size M] [--depth L]
                       [--no-positions] [--no-dot]

The top page holds N places and N transitions in a grid; in every row
places and transitions alternate, and each row starts with the other kind
than the row above, so that horizontal and vertical neighbours can always
be joined by an arc. Every row is a chain of arcs running left to right in
even rows and right to left in odd rows; some columns are joined downwards,
a few arcs skip ahead over the row with two bend points, a few run back
diagonally with one, and a few are doubled in the opposite direction (the
viewer merges such pairs into one arc with two heads). Some places hold
tokens (mostly a few, sometimes tens, rarely hundreds), some arcs carry an
inscription as their name.

--pages P turns P transitions of each page into sub-page boxes (down to
--depth L levels); each sub-page holds M places and M transitions and a
reference place that stands for the place left of its box, joined to the
sub-page's first transition, so that arcs are carried through reference
places. --no-positions leaves out every graphics element, for the layout
bench. The output depends only on the arguments (Python's seeded random).

The PNML is the dialect the viewer has always read: every node of a page
comes before the page's arcs and integer positions are node centres.
"""

import argparse
import math
import random
import sys

PLACE_SIZE = 20
TRANSITION_SIZE = 32
ARROW_LENGTH = 9.0

ACTIONS = ("accept", "assemble", "book", "check", "confirm", "deliver",
           "file", "load", "match", "print", "queue", "refund", "route",
           "sign", "weigh")
THINGS = ("account", "cargo", "contract", "crate", "delivery", "label",
          "letter", "pallet", "payment", "receipt", "route", "slot", "truck")
STATES = ("arrived", "blocked", "booked", "cleared", "free", "full",
          "idle", "late", "loaded", "pending", "ready")
INSCRIPTIONS = ("2", "3", "k", "n-1", "x", "(p,q)", "token", "all")


def escape(text, quote=True):
    text = text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
    return text.replace('"', "&quot;") if quote else text


class Node:
    __slots__ = ("kind", "id", "name", "x", "y", "tokens", "subpage")

    def __init__(self, kind, node_id, name, x, y):
        self.kind = kind          # "place", "transition" or "page"
        self.id = node_id
        self.name = name
        self.x = x
        self.y = y
        self.tokens = 0
        self.subpage = None       # (Page, reference id, referred place id)


class Arc:
    __slots__ = ("id", "source", "target", "bends", "inscription", "doubled")

    def __init__(self, arc_id, source, target, bends=(), inscription=None, doubled=False):
        self.id = arc_id
        self.source = source
        self.target = target
        self.bends = list(bends)
        self.inscription = inscription
        self.doubled = doubled


class Page:
    """The content of one page: nodes in a grid, then arcs."""

    def __init__(self, count, prefix, options, rng, level, totals):
        self.prefix = prefix
        self.spacing = options.spacing
        cells = 2 * count
        # Somewhat wider than high, an even number of columns.
        self.columns = max(2, 2 * int(math.ceil(math.sqrt(cells * 1.5) / 2)))
        self.rows = (cells + self.columns - 1) // self.columns
        self.margin = self.spacing // 2
        self.nodes = []
        self.grid = {}
        self.arcs = []
        places = transitions = 0
        for cell in range(cells):
            row, column = divmod(cell, self.columns)
            x = self.margin + column * self.spacing
            y = self.margin + row * self.spacing
            if (row + column) % 2 == 0:
                places += 1
                node = Node("place", "%sp%d" % (prefix, places),
                            "%s %s %d" % (rng.choice(THINGS), rng.choice(STATES), places), x, y)
                node.tokens = self.tokens(rng)
                totals["places"] += 1
            else:
                transitions += 1
                node = Node("transition", "%st%d" % (prefix, transitions),
                            "%s %s %d" % (rng.choice(ACTIONS), rng.choice(THINGS), transitions), x, y)
                totals["transitions"] += 1
            self.grid[(row, column)] = node
            self.nodes.append(node)
        if options.pages and level < options.depth:
            self.make_subpages(options, rng, level, totals)
        self.make_arcs(rng, totals)

    @staticmethod
    def tokens(rng):
        draw = rng.random()
        if draw >= 0.2:
            return 0
        draw = rng.random()
        if draw < 0.7:
            return rng.randint(1, 8)
        if draw < 0.95:
            return rng.randint(9, 99)
        return rng.randint(100, 999)

    def make_subpages(self, options, rng, level, totals):
        # Transitions that have a place to their left, spread over the page.
        candidates = [(row, column) for (row, column), node in sorted(self.grid.items())
                      if node.kind == "transition" and column > 0]
        wanted = min(options.pages, len(candidates))
        for number in range(wanted):
            row, column = candidates[(2 * number + 1) * len(candidates) // (2 * wanted)]
            box = self.grid[(row, column)]
            box.kind = "page"
            box.id = "%sg%d" % (self.prefix, number + 1)
            box.name = "Sub-page %s" % box.id
            totals["transitions"] -= 1
            totals["pages"] += 1
            inner = Page(options.page_size, box.id + "_", options, rng, level + 1, totals)
            box.subpage = (inner, box.id + "_ref", self.grid[(row, column - 1)].id)

    def joinable(self, a, b):
        return a is not None and b is not None and (a.kind == "place") != (b.kind == "place")

    def add(self, totals, source, target, rng, bends=(), doubled=False):
        totals["arcs"] += 2 if doubled else 1
        inscription = rng.choice(INSCRIPTIONS) if rng.random() < 0.1 else None
        self.arcs.append(Arc("%sa%d" % (self.prefix, len(self.arcs) + 1), source, target,
                             bends, inscription, doubled))

    def make_arcs(self, rng, totals):
        half = self.spacing // 2
        for (row, column), node in sorted(self.grid.items()):
            right = self.grid.get((row, column + 1))
            if self.joinable(node, right):
                if row % 2 == 0:
                    self.add(totals, node, right, rng, doubled=rng.random() < 0.02)
                else:
                    self.add(totals, right, node, rng)
            below = self.grid.get((row + 1, column))
            if self.joinable(node, below) and rng.random() < 0.4:
                self.add(totals, node, below, rng)
            ahead = self.grid.get((row, column + 3))
            if self.joinable(node, ahead) and rng.random() < 0.05:
                lift = node.y - half
                self.add(totals, node, ahead, rng, [(node.x, lift), (ahead.x, lift)])
            back = self.grid.get((row + 1, column + 2))
            if self.joinable(node, back) and rng.random() < 0.05:
                self.add(totals, back, node, rng, [(node.x + self.spacing, node.y + half)])

    # PNML ------------------------------------------------------------------

    def write_pnml(self, out, indent, positions):
        def graphics(node, size):
            if positions:
                out.append('%s  <graphics><position x="%d" y="%d"/><dimension x="%d" y="%d"/></graphics>\n'
                           % (indent, node.x, node.y, size, size))

        for node in self.nodes:
            out.append('%s<%s id="%s">\n' % (indent, node.kind, node.id))
            out.append("%s  <name><text>%s</text></name>\n" % (indent, escape(node.name, False)))
            if node.kind == "place":
                graphics(node, PLACE_SIZE)
                if node.tokens:
                    out.append("%s  <initialMarking><text>%d</text></initialMarking>\n" % (indent, node.tokens))
            elif node.kind == "transition":
                graphics(node, TRANSITION_SIZE)
            else:
                graphics(node, TRANSITION_SIZE)
                inner, reference, referred = node.subpage
                out.append('%s  <referencePlace id="%s" ref="%s">\n' % (indent, reference, referred))
                if positions:
                    out.append('%s    <graphics><position x="%d" y="%d"/></graphics>\n'
                               % (indent, inner.margin, inner.margin + inner.rows * inner.spacing))
                out.append("%s  </referencePlace>\n" % indent)
                inner.write_pnml(out, indent + "  ", positions)
                first = next(n for n in inner.nodes if n.kind == "transition")
                out.append('%s  <arc id="%s_refarc" source="%s" target="%s"/>\n'
                           % (indent, node.id, reference, first.id))
            out.append("%s</%s>\n" % (indent, node.kind))
        for arc in self.arcs:
            parts = []
            if arc.inscription:
                parts.append("<name><text>%s</text></name>" % escape(arc.inscription, False))
            if arc.bends and positions:
                parts.append("<graphics>%s</graphics>"
                             % "".join('<position x="%d" y="%d"/>' % point for point in arc.bends))
            opening = '%s<arc id="%s" source="%s" target="%s"' % (indent, arc.id, arc.source.id, arc.target.id)
            out.append(opening + (">%s</arc>\n" % "".join(parts) if parts else "/>\n"))
            if arc.doubled:
                out.append('%s<arc id="%s_back" source="%s" target="%s"/>\n'
                           % (indent, arc.id, arc.target.id, arc.source.id))

    # DOT -------------------------------------------------------------------

    def write_dot(self, out):
        """The top page with every position and every arc's route fixed, so
        that neato -n2 only draws (Graphviz's y axis points up: flipped)."""
        height = 2 * self.margin + (self.rows - 1) * self.spacing

        def point(x, y):
            return "%.1f,%.1f" % (x, height - y)

        out.append("digraph net {\n")
        out.append('  graph [dpi=72, splines=true, outputorder=nodesfirst, forcelabels=true, pad=0.28];\n')
        out.append('  node [fixedsize=true, fontsize=11, fontname="Helvetica", style=filled, fillcolor="#fffff0"];\n')
        out.append('  edge [arrowsize=0.9, fontsize=11, fontname="Helvetica"];\n')
        for node in self.nodes:
            name = node.name.replace("\\", "\\\\").replace('"', '\\"')
            if node.kind == "place":
                inside = ""
                if 1 <= node.tokens <= 8:
                    inside = "\u00b7" * min(node.tokens, 3)
                elif 9 <= node.tokens <= 99:
                    inside = str(node.tokens)
                elif node.tokens >= 100:
                    name += "\\n%d" % node.tokens
                out.append('  %s [shape=circle, width=%.4f, label="%s", xlabel="%s", pos="%s!"];\n'
                           % (node.id, PLACE_SIZE / 72.0, inside, name, point(node.x, node.y)))
            else:
                double = ", peripheries=2" if node.kind == "page" else ""
                out.append('  %s [shape=box, width=%.4f, height=%.4f, label="", xlabel="%s", pos="%s!"%s];\n'
                           % (node.id, TRANSITION_SIZE / 72.0, TRANSITION_SIZE / 72.0, name,
                              point(node.x, node.y), double))
        for arc in self.arcs:
            corners = [(arc.source.x, arc.source.y)] + arc.bends + [(arc.target.x, arc.target.y)]
            route = [border(arc.source, corners[1])] + [(float(x), float(y)) for x, y in arc.bends] \
                + [border(arc.target, corners[-2])]
            head = route[-1]
            route[-1] = towards(route[-1], route[-2], ARROW_LENGTH)
            ends = "e,%s " % point(*head)
            if arc.doubled:
                ends = "s,%s " % point(*route[0]) + ends
                route[0] = towards(route[0], route[1], ARROW_LENGTH)
            # Each straight piece as a cubic Bezier curve with its control
            # points on the ends.
            spline = [route[0]]
            for before, after in zip(route, route[1:]):
                spline += [before, after, after]
            attributes = 'pos="%s%s"' % (ends, " ".join(point(x, y) for x, y in spline))
            if arc.doubled:
                attributes += ", dir=both"
            if arc.inscription:
                attributes += ', label="%s"' % arc.inscription.replace('"', '\\"')
            out.append("  %s -> %s [%s];\n" % (arc.source.id, arc.target.id, attributes))
        out.append("}\n")


def border(node, toward):
    """Where the line from the node's centre to `toward` leaves its outline."""
    dx, dy = toward[0] - node.x, toward[1] - node.y
    length = math.hypot(dx, dy)
    if length == 0:
        return (float(node.x), float(node.y))
    if node.kind == "place":
        scale = PLACE_SIZE / 2.0 / length
    else:
        half = TRANSITION_SIZE / 2.0
        scale = min(half / abs(dx) if dx else math.inf, half / abs(dy) if dy else math.inf)
    return (node.x + dx * scale, node.y + dy * scale)


def towards(start, toward, distance):
    dx, dy = toward[0] - start[0], toward[1] - start[1]
    length = math.hypot(dx, dy)
    if length <= distance:
        return start
    return (start[0] + dx / length * distance, start[1] + dy / length * distance)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("count", type=int, metavar="N", help="places (and as many transitions) on the top page")
    parser.add_argument("-o", "--out", help="output prefix (default: net_N)")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--spacing", type=int, default=90, help="grid spacing in net units")
    parser.add_argument("--pages", type=int, default=0, help="sub-page boxes per page")
    parser.add_argument("--page-size", type=int, default=50, help="places (and transitions) per sub-page")
    parser.add_argument("--depth", type=int, default=1, help="levels of sub-pages")
    parser.add_argument("--no-positions", action="store_true", help="write no graphics (for the layout bench)")
    parser.add_argument("--no-dot", action="store_true", help="write no Graphviz twin")
    options = parser.parse_args()
    if options.count < 1:
        parser.error("N must be at least 1")
    prefix = options.out or "net_%d" % options.count
    rng = random.Random(options.seed)
    totals = {"places": 0, "transitions": 0, "pages": 0, "arcs": 0}
    top = Page(options.count, "", options, rng, 0, totals)

    out = ['<?xml version="1.0" encoding="UTF-8"?>\n<pnml>\n',
           '  <net id="n1" type="http://www.pnml.org/version-2009/grammar/ptnet">\n',
           "    <name><text>Generated grid %d</text></name>\n" % options.count]
    top.write_pnml(out, "    ", not options.no_positions)
    out.append("  </net>\n</pnml>\n")
    with open(prefix + ".pnml", "w", encoding="utf-8") as file:
        file.write("".join(out))
    if not options.no_dot and not options.no_positions:
        dot = []
        top.write_dot(dot)
        with open(prefix + ".dot", "w", encoding="utf-8") as file:
            file.write("".join(dot))
    sys.stderr.write("%s.pnml: %d places, %d transitions, %d pages, %d arcs; top page %d x %d nodes, "
                     "%d x %d units\n"
                     % (prefix, totals["places"], totals["transitions"], totals["pages"], totals["arcs"],
                        top.columns, top.rows, 2 * top.margin + (top.columns - 1) * top.spacing,
                        2 * top.margin + (top.rows - 1) * top.spacing))


if __name__ == "__main__":
    main()
