#!/usr/bin/env python3
"""Builds chain-seed patterns by reverse construction and prints them in the seed source
format (see tools/formats/ChainSeedWriter.h). Used once to make the sources in
assets/chain_seed/; the build never runs it, and chainseed checks every pattern it wrote with
the game's own chain simulator.

    make_patterns.py COLOURS FIRST LAST PER_LENGTH SEED [ROWS] > NAME<COLOURS>.dat.chainseed

ROWS (default 12, the whole pattern) caps the height of every column, so that a set of low
seeds can be made; the pattern file keeps its 12 rows, the ones above the cap empty.

The sets in assets/chain_seed/:
    drop   3 to 15 links, 3 patterns a length (3 colours) or 4   the set the game loads at start
    sdrop  2 to 7 links, 4 a length, at most 7 rows high: seeds 11, 12, 13 for 3, 4, 5 colours
    dropf  the start set's lengths and counts, other patterns: seeds 1, 22, 23

A chain of n links is built from its last link backwards: each link's group of four is
inserted into the columns (pushing the blobs above it up), so that erasing it lets the
stack fall back to the state before the insertion. An insertion is kept only when it splits
the group of the link after it and leaves no other group of four. The first link's group
finally loses one blob at the top of its column: the blob the player adds.
"""
import random
import sys

W, H, ERASE = 6, 12, 4


def grid_of(cols):
    g = [[0] * W for _ in range(H)]  # g[row from top][col]
    for c in range(W):
        for i, k in enumerate(cols[c]):
            g[H - 1 - i][c] = k
    return g


def groups(g):
    seen = [[False] * W for _ in range(H)]
    out = []
    for r in range(H):
        for c in range(W):
            if g[r][c] == 0 or seen[r][c]:
                continue
            k = g[r][c]
            stack = [(r, c)]
            seen[r][c] = True
            cells = []
            while stack:
                y, x = stack.pop()
                cells.append((y, x))
                for dy, dx in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    ny, nx = y + dy, x + dx
                    if 0 <= ny < H and 0 <= nx < W and not seen[ny][nx] and g[ny][nx] == k:
                        seen[ny][nx] = True
                        stack.append((ny, nx))
            out.append((k, cells))
    return out


def simulate(g):
    g = [row[:] for row in g]
    chain = 0
    while True:
        erased = False
        for k, cells in groups(g):
            if len(cells) >= ERASE:
                for y, x in cells:
                    g[y][x] = 0
                erased = True
        if not erased:
            return chain, g
        chain += 1
        for c in range(W):
            col = [g[r][c] for r in range(H - 1, -1, -1) if g[r][c]]
            for r in range(H):
                g[H - 1 - r][c] = col[r] if r < len(col) else 0


def try_insert(cols, colour, rng, rows=H):
    """Insert a connected group of four of `colour`; the new columns and the group's cells
    as (column, height) pairs, or None."""
    # Vertical runs in one or two or three neighbouring columns.
    shapes = [[4], [3, 1], [1, 3], [2, 2], [2, 1, 1], [1, 1, 2], [1, 2, 1], [1, 1, 1, 1]]
    shape = rng.choice(shapes)
    start = rng.randrange(0, W - len(shape) + 1)
    # Heights: the first column's insertion height, the others must overlap its rows.
    base = rng.randrange(0, len(cols[start]) + 1)
    new = [c[:] for c in cols]
    cells = []
    prev_lo, prev_hi = None, None
    for j, m in enumerate(shape):
        c = start + j
        if j == 0:
            h = base
        else:
            options = [h for h in range(0, len(cols[c]) + 1) if h <= prev_hi and h + m - 1 >= prev_lo]
            if not options:
                return None
            h = rng.choice(options)
        if len(cols[c]) + m > rows:
            return None
        new[c] = cols[c][:h] + [colour] * m + cols[c][h:]
        cells += [(c, h + i) for i in range(m)]
        prev_lo, prev_hi = h, h + m - 1
    return new, cells


def build(n, colours, rng, rows=H, tries=400):
    cols = [[] for _ in range(W)]
    last = None
    for link in range(n, 0, -1):
        ok = False
        for _ in range(tries):
            colour = rng.choice([k for k in range(1, colours + 1) if k != last])
            res = try_insert(cols, colour, rng, rows)
            if not res:
                continue
            new, cells = res
            g = grid_of(new)
            big = [(k, cs) for k, cs in groups(g) if len(cs) >= ERASE]
            # Exactly the new group may reach four, and it must be exactly four.
            if len(big) != 1 or len(big[0][1]) != ERASE or big[0][0] != colour:
                continue
            got, rest = simulate(g)
            if got != n - link + 1 or any(any(row) for row in rest):
                continue
            cols, last, ok = new, colour, True
            trigger = cells
            break
        if not ok:
            return None
    # The player's blob: a trigger blob at the top of its column.
    tops = [(c, h) for c, h in trigger if h == len(cols[c]) - 1]
    if not tops:
        return None
    c, h = rng.choice(tops)
    cols[c] = cols[c][:h]
    g = grid_of(cols)
    if any(len(cs) >= ERASE for _, cs in groups(g)):
        return None
    # The key: another blob of the trigger group, open above or beside the gap.
    rest = [(cc, hh) for cc, hh in trigger if (cc, hh) != (c, h)]
    near = [(cc, hh) for cc, hh in rest if abs(cc - c) + abs(hh - h) == 1]
    kc, kh = near[0] if near else rest[0]
    return g, kc, H - 1 - kh


def main():
    colours, first, last, per, seed = (int(a) for a in sys.argv[1:6])
    rows = int(sys.argv[6]) if len(sys.argv) > 6 else H
    if not 1 <= rows <= H:
        sys.exit(f"rows must be 1 to {H}")
    rng = random.Random(seed)
    low = f", at most {rows} rows high" if rows < H else ""
    print(f"# Chain seeds for {colours} colours: patterns of {first} to {last} links{low}.")
    print(f"colours {colours}")
    for n in range(first, last + 1):
        made = []
        attempts = 0
        while len(made) < per and attempts < 20000:
            attempts += 1
            res = build(n, colours, rng, rows)
            if not res:
                continue
            g, kc, kr = res
            if any(g == m[0] for m in made):
                continue
            made.append((g, kc, kr))
        if len(made) < per:
            sys.exit(f"only {len(made)} patterns of {n} links")
        print()
        print(f"length {n}")
        for g, kc, kr in made:
            print(f"pattern key {kc} {kr}")
            for row in g:
                print("".join("." if k == 0 else str(k) for k in row))
    return 0


if __name__ == "__main__":
    sys.exit(main())
