"""The ten reel symbols (item_0 .. item_9) and their glow forms (item_N_on)."""
from lib import *

CELL_W, CELL_H = 150, 85
ON_W, ON_H = 170, 105

CYAN = ['#f2ffff', '#a8f4ff', '#52d4ff', '#1f93e6', '#0d52b8', '#062f7e', '#021a4a']
PINK = ['#fff0fc', '#ffa6ec', '#ff55cf', '#e0209f', '#a00c72', '#600540', '#3a0028']


def gem(doc, cx, cy, s, pal, key):
    P = {'t0': (-0.3, -0.4), 'tm': (0, -0.4), 't2': (0.3, -0.4), 'g0': (-0.5, -0.1),
         'g1': (-0.17, -0.1), 'g3': (0.17, -0.1), 'g4': (0.5, -0.1), 'b': (0, 0.55)}
    pt = lambda n: (cx + P[n][0] * s, cy + P[n][1] * s)
    out = []
    sil = poly([pt('t0'), pt('t2'), pt('g4'), pt('b'), pt('g0')])
    out.append(path(sil, fill=pal[6], stroke=pal[6], stroke_width=s * 0.09, stroke_linejoin='round'))
    facets = [('t0 g0 g1', 2), ('t0 g1 tm', 1), ('tm g1 g3', 0), ('tm g3 t2', 1), ('t2 g3 g4', 3),
              ('g0 g1 b', 3), ('g1 g3 b', 2), ('g3 g4 b', 4)]
    for names, ci in facets:
        out.append(path(poly([pt(n) for n in names.split()]), fill=pal[ci]))
    # soft diagonal sheen across the crown, deep shade at the pavilion tip
    sheen = doc.grad(key + 'sh', [(0, '#ffffff', 0.55), (0.45, '#ffffff', 0.08), (1, '#ffffff', 0)],
                     x1=0, y1=0, x2=0.7, y2=1)
    out.append(path(sil, fill=sheen))
    edges = 'M%s,%s L%s,%s M%s,%s L%s,%s L%s,%s L%s,%s L%s,%s M%s,%s L%s,%s M%s,%s L%s,%s' % tuple(map(f, (
        *pt('g0'), *pt('g4'), *pt('t0'), *pt('g1'), *pt('tm'), *pt('g3'), *pt('t2'),
        *pt('g1'), *pt('b'), *pt('g3'), *pt('b'))))
    out.append(path(edges, fill='none', stroke='#ffffff', stroke_opacity=0.45, stroke_width=s * 0.012,
                    stroke_linejoin='round'))
    out.append(path(sil, fill='none', stroke=pal[5], stroke_width=s * 0.025, stroke_linejoin='round'))
    out.append(sparkle(cx - s * 0.16, cy - s * 0.3, s * 0.13))
    return '\n'.join(out), sil


def sym_triple_diamond(doc, cx, cy):
    parts, sils = [], []
    for dx, dy, s in ((-46, 4, 58), (46, 4, 58), (0, -1, 76)):
        p, sil = gem(doc, cx + dx, cy + dy, s, CYAN, 'cy')
        parts.append(p)
        sils.append(sil)
    return '\n'.join(parts), sils


def sym_double_diamond(doc, cx, cy):
    parts, sils = [], []
    for dx, dy, s in ((-29, 2, 74), (29, 2, 74)):
        p, sil = gem(doc, cx + dx, cy + dy, s, PINK, 'pk')
        parts.append(p)
        sils.append(sil)
    return '\n'.join(parts), sils


SEVEN = [(-28, -38), (30, -38), (30, -27), ('Q', 9, -3, 5, 38), (-15, 38), ('Q', -11, 3, 12, -24),
         (-17, -24), (-17, -18), (-28, -18)]


def seven_d(cx, cy, k=1.0):
    out = []
    for i, p in enumerate(SEVEN):
        if p[0] == 'Q':
            out.append('Q%s,%s %s,%s' % (f(cx + p[1] * k), f(cy + p[2] * k), f(cx + p[3] * k), f(cy + p[4] * k)))
        else:
            out.append(('M' if i == 0 else 'L') + '%s,%s' % (f(cx + p[0] * k), f(cy + p[1] * k)))
    return ' '.join(out) + ' Z'


def sym_seven(doc, cx, cy, kind):
    if kind == 'red':
        fill = doc.grad('r7', [(0, '#ffb09a'), (0.25, '#ff3a2a'), (0.6, '#d40000'), (1, '#6e0000')])
        rim = doc.grad('r7rim', [(0, '#fffbe0'), (0.4, '#ffd84a'), (1, '#c07000')])
        dark = '#3a0000'
    else:
        fill = doc.grad('p7', [(0, '#f4c8ff'), (0.25, '#c25cff'), (0.6, '#8a1ee0'), (1, '#3c0078')])
        rim = doc.grad('p7rim', [(0, '#ffffff'), (0.45, '#bfefff'), (1, '#4aa0d8')])
        dark = '#1c0038'
    cx += 1
    d = seven_d(cx, cy, 0.93)
    j = dict(stroke_linejoin='round')
    out = [path(d, fill=dark, stroke=dark, stroke_width=12, **j),
           path(d, fill=rim, stroke=rim, stroke_width=7, **j),
           path(d, fill=fill, stroke=dark, stroke_width=1.6, **j)]
    out.append(path(poly([(cx - 23, cy - 33), (cx + 25.5, cy - 33), (cx + 25.5, cy - 29), (cx - 23, cy - 29)]),
                    fill='#ffffff', opacity=0.4))
    out.append(path('M%s,%s Q%s,%s %s,%s' % tuple(map(f, (cx + 20, cy - 21, cx + 5.5, cy - 2, cx + 1, cy + 28))),
                    fill='none', stroke='#ffffff', stroke_opacity=0.45, stroke_width=2.4, stroke_linecap='round'))
    out.append(sparkle(cx + 22, cy - 32, 8))
    return '\n'.join(out), [d]


BAR_RIMS = {
    5: ('#fff6c0', '#ffc21a', '#a45a00'),
    6: ('#e6f6ff', '#45a8ff', '#0b3f9e'),
    7: ('#ffd6cc', '#ff3b2b', '#8a0000'),
}


def bar_block(doc, cx, cy, w, h, code):
    c0, c1, c2 = BAR_RIMS[code]
    rim = doc.grad('rim%d' % code, [(0, c0), (0.45, c1), (1, c2)])
    body = doc.grad('barbody', [(0, '#4a4a55'), (0.45, '#15151c'), (1, '#000000')])
    letters = doc.grad('barlet', [(0, '#ffffff'), (0.55, '#f3f0e6'), (1, '#b9b2a0')])
    r = h * 0.28
    x, y = cx - w / 2, cy - h / 2
    d = rrect_d(x, y, w, h, r)
    out = [path(d, fill='#140800', stroke='#140800', stroke_width=5.5, stroke_linejoin='round'),
           path(d, fill=body, stroke=rim, stroke_width=3.2),
           path(rrect_d(x + 3, y + 2.5, w - 6, h * 0.38, r * 0.6), fill='#ffffff', opacity=0.16)]
    lh = h * 0.58
    out.append(path(text_d('BAR', cx, cy - lh / 2, lh, track=1.6, sx=1.55), fill='none', stroke=letters,
                    stroke_width=lh * 0.2, stroke_linejoin='round', stroke_linecap='round'))
    return '\n'.join(out), d


def sym_bars(doc, cx, cy, code):
    n = {5: 3, 6: 2, 7: 1}[code]
    w, h, gap = {3: (124, 24, 3.5), 2: (130, 32, 6), 1: (138, 44, 0)}[n]
    total = n * h + (n - 1) * gap
    parts, sils = [], []
    for i in range(n):
        y = cy - total / 2 + h / 2 + i * (h + gap)
        p, s = bar_block(doc, cx, y, w, h, code)
        parts.append(p)
        sils.append(s)
    return '\n'.join(parts), sils


def sym_cherry(doc, cx, cy):
    cy += 1
    out = []
    stem_d = 'M%s,%s Q%s,%s %s,%s M%s,%s Q%s,%s %s,%s' % tuple(map(f, (
        cx - 20, cy + 2, cx - 14, cy - 20, cx + 6, cy - 32,
        cx + 20, cy + 7, cx + 14, cy - 14, cx + 6, cy - 32)))
    out.append(path(stem_d, fill='none', stroke='#0f3304', stroke_width=7, stroke_linecap='round'))
    out.append(path(stem_d, fill='none', stroke='#4f9a1c', stroke_width=4, stroke_linecap='round'))
    out.append(path(stem_d, fill='none', stroke='#b7f07a', stroke_width=1.2, stroke_opacity=0.8, stroke_linecap='round'))
    leaf_fill = doc.grad('leaf', [(0, '#c6ff7a'), (0.5, '#46b81c'), (1, '#165a05')], x2=0.3, y2=1)
    leaf = 'M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z' % tuple(map(f, (
        cx + 6, cy - 32, cx + 20, cy - 47, cx + 42, cy - 37, cx + 24, cy - 22, cx + 6, cy - 32)))
    out.append(path(leaf, fill=leaf_fill, stroke='#0f3304', stroke_width=2.2, stroke_linejoin='round'))
    out.append(path('M%s,%s Q%s,%s %s,%s' % tuple(map(f, (cx + 8, cy - 32, cx + 24, cy - 36, cx + 38, cy - 36.5))),
                    fill='none', stroke='#0f3304', stroke_width=1.2, stroke_opacity=0.7))
    ball = doc.rgrad('cherry', [(0, '#ffd2cc'), (0.25, '#ff3030'), (0.7, '#b3000f'), (1, '#4a0008')],
                     cx=0.5, cy=0.5, r=0.55, fx=0.36, fy=0.3)
    sils = [leaf]
    for bx, by in ((-21, 19), (20, 23)):
        x, y = cx + bx, cy + by
        out.append(circle(x, y, 19.5, fill='#2e0004'))
        out.append(circle(x, y, 18, fill=ball))
        out.append(path('M%s,%s Q%s,%s %s,%s' % tuple(map(f, (x - 4, y - 17, x, y - 14, x + 4, y - 17))),
                        fill='none', stroke='#5a0010', stroke_width=1.5, stroke_linecap='round'))
        out.append(ellipse(x - 7, y - 7, 5, 3.4, fill='#ffffff', opacity=0.75, transform=None))
        out.append(circle(x + 8, y + 8, 2, fill='#ffffff', opacity=0.35))
        sils.append(circle_d(x, y, 19.5))
    return '\n'.join(out), sils


def sym_scatter(doc, cx, cy):
    out = []
    rays = poly(star_pts(cx, cy, 42, 30, 16))
    rayfill = doc.rgrad('rays', [(0, '#fff7b0'), (0.6, '#ffb000'), (1, '#ff5a00')])
    out.append(path(rays, fill=rayfill, stroke='#7a2a00', stroke_width=2, stroke_linejoin='round'))
    # lighter every other ray for a turning burst
    for i in range(16):
        if i % 2:
            continue
        a0 = math.radians(-90 + i * 22.5)
        a1 = math.radians(-90 + i * 22.5 + 11.25)
        pts = [(cx, cy), (cx + 42 * math.cos(a0), cy + 42 * math.sin(a0)), (cx + 30 * math.cos(a1), cy + 30 * math.sin(a1))]
        out.append(path(poly(pts), fill='#fffbe0', opacity=0.45))
    coin = doc.grad('scoin', [(0, '#fffbe0'), (0.4, '#ffd23a'), (0.7, '#f09a00'), (1, '#9a4a00')], x1=0.2, y1=0, x2=0.8, y2=1)
    out.append(circle(cx, cy, 30, fill=coin, stroke='#5a2200', stroke_width=2.4))
    inner = doc.rgrad('scoini', [(0, '#ffe680'), (0.8, '#f0a000'), (1, '#b86000')], fx=0.4, fy=0.35)
    out.append(circle(cx, cy, 24, fill=inner, stroke='#fff3b0', stroke_width=1.6))
    star = poly(star_pts(cx, cy + 1, 19, 8, 5))
    sfill = doc.grad('sstar', [(0, '#ffd6ff'), (0.45, '#ff2ad4'), (1, '#7a0080')])
    out.append(path(star, fill='#4a0050', stroke='#4a0050', stroke_width=4.5, stroke_linejoin='round'))
    out.append(path(star, fill=sfill, stroke='#ffffff', stroke_width=1.4, stroke_linejoin='round'))
    out.append(ellipse(cx - 9, cy - 16, 9, 3.5, fill='#ffffff', opacity=0.45))
    out.append(sparkle(cx + 20, cy - 22, 9))
    out.append(sparkle(cx - 25, cy + 18, 5, op=0.8))
    return '\n'.join(out), [rays]


HALO = {1: '#40e8ff', 2: '#ff5ad8', 3: '#ff4a20', 4: '#c060ff', 5: '#ffc830', 6: '#4aa8ff',
        7: '#ff4a3a', 8: '#ff4060', 9: '#ffd040', 0: '#ffffff'}


def draw_symbol(doc, code, cx, cy):
    if code == 0:
        return '', []
    if code == 1:
        return sym_triple_diamond(doc, cx, cy)
    if code == 2:
        return sym_double_diamond(doc, cx, cy)
    if code in (3, 4):
        return sym_seven(doc, cx, cy, 'red' if code == 3 else 'purple')
    if code in (5, 6, 7):
        return sym_bars(doc, cx, cy, code)
    if code == 8:
        return sym_cherry(doc, cx, cy)
    return sym_scatter(doc, cx, cy)


NAMES = {0: 'blank', 1: 'triple diamond (wild x3)', 2: 'double diamond (wild x2)', 3: 'red seven',
         4: 'purple seven', 5: 'triple bar', 6: 'double bar', 7: 'single bar', 8: 'cherry', 9: 'scatter'}


def item(code):
    doc = Doc(CELL_W, CELL_H, 'reel symbol %d, %s' % (code, NAMES[code]))
    body, _ = draw_symbol(doc, code, CELL_W / 2, CELL_H / 2)
    if body:
        doc.add(body)
    return doc.text()


def item_on(code):
    doc = Doc(ON_W, ON_H, 'glow form of reel symbol %d, %s' % (code, NAMES[code]))
    cx, cy = ON_W / 2, ON_H / 2
    c = HALO[code]
    halo = doc.rgrad('halo', [(0, '#ffffff', 0.95), (0.3, c, 0.8), (0.7, c, 0.3), (1, c, 0)])
    doc.add(ellipse(cx, cy, 84, 52, fill=halo))
    body, sils = draw_symbol(doc, code, cx, cy)
    if code == 0:
        doc.add(ellipse(cx, cy, 60, 30, fill=doc.rgrad('core', [(0, '#ffffff', 0.5), (1, '#ffffff', 0)])))
        return doc.text()
    # traced rim light: wide soft strokes along each silhouette
    for wdt, op in ((12, 0.25), (7, 0.45)):
        for s in sils:
            doc.add(path(s, fill='none', stroke='#ffffff' if wdt < 10 else c, stroke_width=wdt,
                         stroke_opacity=op, stroke_linejoin='round'))
    doc.add(body)
    for s in sils:
        doc.add(path(s, fill='#ffffff', opacity=0.16))
    for x, y, r in ((cx - 62, cy - 30, 9), (cx + 64, cy - 26, 7), (cx + 54, cy + 34, 8), (cx - 56, cy + 32, 6)):
        doc.add(sparkle(x, y, r))
    return doc.text()
