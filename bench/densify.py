#!/usr/bin/env python3
"""Make a generated page dense the way real model-checking nets are: a few
hub places joined to thousands of transitions all over the page (their arcs
cross the whole page), on a grid whose nodes lie closer than their labels
are long (generate it with a small --spacing).

    bench/gen_net.py 32500 --spacing 40 --no-dot -o /tmp/dense
    bench/densify.py /tmp/dense.pnml [--hubs 5] [--arcs-per-hub 4000] [--seed 1]

Rewrites FILE in place: the hub arcs go after the top page's last arc.
"""

import argparse
import random
import re


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("file")
    parser.add_argument("--hubs", type=int, default=5)
    parser.add_argument("--arcs-per-hub", type=int, default=4000)
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()
    with open(options.file, encoding="utf-8") as file:
        text = file.read()
    places = re.findall(r'<place id="(p\d+)"', text)
    transitions = re.findall(r'<transition id="(t\d+)"', text)
    rng = random.Random(options.seed)
    hubs = [places[(i * len(places)) // options.hubs + len(places) // (2 * options.hubs)]
            for i in range(options.hubs)]
    arcs = []
    for number, hub in enumerate(hubs):
        for k, transition in enumerate(rng.sample(transitions, min(options.arcs_per_hub, len(transitions)))):
            source, target = (hub, transition) if k % 2 == 0 else (transition, hub)
            arcs.append('    <arc id="hub%d_%d" source="%s" target="%s"/>\n' % (number, k, source, target))
    end = text.rindex("  </net>")
    with open(options.file, "w", encoding="utf-8") as file:
        file.write(text[:end] + "".join(arcs) + text[end:])


if __name__ == "__main__":
    main()
