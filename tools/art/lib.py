"""Small helpers for writing nanosvg-friendly SVG by hand: gradients, a stroke font, shapes."""
import math
import re


def f(v):
    """Compact number."""
    s = ('%.1f' % v).rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


class Doc:
    def __init__(self, w, h, title):
        self.w, self.h, self.title = w, h, title
        self.defs = []
        self.body = []
        self.ids = {}

    def grad(self, key, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        """Linear gradient; stops = [(offset, colour[, opacity])]. Returns url()."""
        if key in self.ids:
            return self.ids[key]
        gid = 'g%d' % len(self.ids)
        units = ' gradientUnits="userSpaceOnUse"' if user else ''
        c = f if user else pc
        s = ''.join(stop(*st) for st in stops)
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>'
                         % (gid, c(x1), c(y1), c(x2), c(y2), units, s))
        self.ids[key] = 'url(#%s)' % gid
        return self.ids[key]

    def rgrad(self, key, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False, tf=None):
        if key in self.ids:
            return self.ids[key]
        gid = 'g%d' % len(self.ids)
        extra = ''
        c = f if user else pc
        if fx is not None:
            extra += ' fx="%s" fy="%s"' % (c(fx), c(fy))
        if user:
            extra += ' gradientUnits="userSpaceOnUse"'
        if tf:
            extra += ' gradientTransform="%s"' % tf
        s = ''.join(stop(*st) for st in stops)
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>'
                         % (gid, c(cx), c(cy), c(r), extra, s))
        self.ids[key] = 'url(#%s)' % gid
        return self.ids[key]

    def add(self, s):
        self.body.append(s)

    def text(self):
        out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
               % (f(self.w), f(self.h), f(self.w), f(self.h))]
        out.append('<!-- VORTALUX: %s -->' % self.title)
        if self.defs:
            out.append('<defs>' + '\n'.join(self.defs) + '</defs>')
        out.extend(self.body)
        out.append('</svg>\n')
        return '\n'.join(out)


def pc(v):
    """Bounding-box gradient coordinates must be percentages for nanosvg."""
    return f(v * 100) + '%'


def stop(o, c, a=1.0):
    if a >= 1.0:
        return '<stop offset="%s" stop-color="%s"/>' % (f(o), c)
    return '<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), c, f(a))


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip('_').replace('_', '-')
        out.append('%s="%s"' % (k, f(v) if isinstance(v, (int, float)) else v))
    return ' '.join(out)


def path(d, **kw):
    return '<path d="%s" %s/>' % (d, attrs(**kw))


def circle(cx, cy, r, **kw):
    return '<circle cx="%s" cy="%s" r="%s" %s/>' % (f(cx), f(cy), f(r), attrs(**kw))


def ellipse(cx, cy, rx, ry, **kw):
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" %s/>' % (f(cx), f(cy), f(rx), f(ry), attrs(**kw))


def rect(x, y, w, h, rx=0, **kw):
    r = ' rx="%s"' % f(rx) if rx else ''
    return '<rect x="%s" y="%s" width="%s" height="%s"%s %s/>' % (f(x), f(y), f(w), f(h), r, attrs(**kw))


def poly(pts, close=True):
    d = 'M' + ' L'.join('%s,%s' % (f(x), f(y)) for x, y in pts)
    return d + (' Z' if close else '')


def rrect_d(x, y, w, h, r):
    return ('M%s,%s H%s Q%s,%s %s,%s V%s Q%s,%s %s,%s H%s Q%s,%s %s,%s V%s Q%s,%s %s,%s Z' % tuple(map(f, (
        x + r, y, x + w - r, x + w, y, x + w, y + r, y + h - r, x + w, y + h, x + w - r, y + h,
        x + r, x, y + h, x, y + h - r, y + r, x, y, x + r, y))))


def circle_d(cx, cy, r):
    return 'M%s,%s A%s,%s 0 1 0 %s,%s A%s,%s 0 1 0 %s,%s Z' % tuple(map(f, (
        cx - r, cy, r, r, cx + r, cy, r, r, cx - r, cy)))


def star_pts(cx, cy, ro, ri, n, rot=-90):
    pts = []
    for i in range(2 * n):
        a = math.radians(rot + i * 180.0 / n)
        r = ro if i % 2 == 0 else ri
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def sparkle(cx, cy, r, col='#ffffff', op=1.0):
    """Four-point twinkle."""
    k = r * 0.18
    pts = [(cx, cy - r), (cx + k, cy - k), (cx + r, cy), (cx + k, cy + k),
           (cx, cy + r), (cx - k, cy + k), (cx - r, cy), (cx - k, cy - k)]
    return path(poly(pts), fill=col, opacity=op if op < 1 else None)


# ---------------------------------------------------------------- stroke font
# Cap height 10, y down; each glyph is (advance width, centre-line path of M/L/Q/Z).
GLYPHS = {
    'A': (7, "M0,10 L3.5,0 L7,10 M1.4,6.4 L5.6,6.4"),
    'B': (6.3, "M0,5 L0,0 L3.6,0 Q5.9,0 5.9,2.5 Q5.9,5 3.5,5 L0,5 L0,10 L3.9,10 Q6.3,10 6.3,7.5 Q6.3,5 3.9,5 L3.5,5"),
    'C': (6, "M6,1.3 Q5,0 3.1,0 Q0,0 0,3.2 L0,6.8 Q0,10 3.1,10 Q5,10 6,8.7"),
    'D': (6.5, "M0,0 L0,10 L3.1,10 Q6.5,10 6.5,6.8 L6.5,3.2 Q6.5,0 3.1,0 Z"),
    'E': (5.8, "M5.8,0 L0,0 L0,10 L5.8,10 M0,5 L4.6,5"),
    'F': (5.8, "M5.8,0 L0,0 L0,10 M0,5 L4.6,5"),
    'G': (6.5, "M6.2,1.3 Q5.2,0 3.2,0 Q0,0 0,3.2 L0,6.8 Q0,10 3.2,10 Q6.5,10 6.5,7 L6.5,5.4 L3.6,5.4"),
    'H': (6.5, "M0,0 L0,10 M6.5,0 L6.5,10 M0,5 L6.5,5"),
    'I': (0, "M0,0 L0,10"),
    'L': (5.5, "M0,0 L0,10 L5.5,10"),
    'M': (8, "M0,10 L0,0 L4,6 L8,0 L8,10"),
    'N': (6.5, "M0,10 L0,0 L6.5,10 L6.5,0"),
    'O': (7, "M3.5,0 Q7,0 7,3.2 L7,6.8 Q7,10 3.5,10 Q0,10 0,6.8 L0,3.2 Q0,0 3.5,0 Z"),
    'P': (6.3, "M0,10 L0,0 L3.8,0 Q6.3,0 6.3,2.8 Q6.3,5.6 3.8,5.6 L0,5.6"),
    'R': (6.5, "M0,10 L0,0 L3.8,0 Q6.3,0 6.3,2.8 Q6.3,5.6 3.8,5.6 L0,5.6 M3.4,5.6 L6.5,10"),
    'S': (6.3, "M6,1.3 Q5.2,0 3.2,0 Q0.2,0 0.2,2.6 Q0.2,4.6 3.2,5 Q6.3,5.4 6.3,7.4 Q6.3,10 3.2,10 Q1,10 0,8.6"),
    'T': (7, "M0,0 L7,0 M3.5,0 L3.5,10"),
    'U': (6.5, "M0,0 L0,6.8 Q0,10 3.25,10 Q6.5,10 6.5,6.8 L6.5,0"),
    'V': (7, "M0,0 L3.5,10 L7,0"),
    'W': (9, "M0,0 L2.2,10 L4.5,3 L6.8,10 L9,0"),
    'X': (7, "M0,0 L7,10 M7,0 L0,10"),
    'x': (4.6, "M0,4 L4.6,10 M4.6,4 L0,10"),
    '+': (6, "M0,6 L6,6 M3,3 L3,9"),
    '!': (0, "M0,0 L0,6.5 M0,9.8 L0,10"),
    ' ': (3.2, ""),
    '0': (6, "M3,0 Q6,0 6,3.2 L6,6.8 Q6,10 3,10 Q0,10 0,6.8 L0,3.2 Q0,0 3,0 Z"),
    '1': (2.8, "M0,2.2 L2.6,0 L2.6,10"),
    '2': (6, "M0.2,2.2 Q1,0 3,0 Q6,0 6,2.8 Q6,4.6 4,6 L0,10 L6.2,10"),
    '3': (6, "M0.2,1.4 Q1.2,0 3,0 Q6,0 6,2.6 Q6,5 3,5 L2.4,5 M3,5 Q6.2,5 6.2,7.5 Q6.2,10 3,10 Q1,10 0,8.6"),
    '4': (6.5, "M4.8,10 L4.8,0 L0,7 L6.5,7"),
    '5': (6, "M5.8,0 L0.6,0 L0.2,4.6 Q1.2,4 3,4 Q6.2,4 6.2,7 Q6.2,10 3,10 Q1,10 0,8.6"),
    '6': (6.2, "M5.6,0.9 Q4.6,0 3.2,0 Q0,0 0,4 L0,7 Q0,10 3.1,10 Q6.2,10 6.2,7.1 Q6.2,4.3 3.1,4.3 Q0.8,4.3 0,6"),
    '7': (6.2, "M0,0 L6.2,0 L2.4,10"),
    '8': (6.2, "M3.1,4.8 Q0.4,4.8 0.4,2.4 Q0.4,0 3.1,0 Q5.8,0 5.8,2.4 Q5.8,4.8 3.1,4.8 Q6.2,4.8 6.2,7.4 Q6.2,10 3.1,10 Q0,10 0,7.4 Q0,4.8 3.1,4.8 Z"),
    '9': (6.2, "M0.6,9.1 Q1.6,10 3,10 Q6.2,10 6.2,6 L6.2,3 Q6.2,0 3.1,0 Q0,0 0,2.9 Q0,5.7 3.1,5.7 Q5.4,5.7 6.2,4"),
}

TOK = re.compile(r'[MLQZ]|-?[0-9.]+')


def text_width(s, h, track=1.9, sx=1.0):
    k = h / 10.0
    w = 0.0
    for i, ch in enumerate(s):
        w += GLYPHS[ch][0]
        if i < len(s) - 1:
            w += track
    return w * k * sx


def text_d(s, cx, top, h, track=1.9, sx=1.0, skew=0.0, align='c'):
    """Centre-line path of a string (relative commands, compact): cx = centre (or left with
    align 'l'), top = cap top."""
    k = h / 10.0
    total = text_width(s, h, track, sx)
    x0 = cx - total / 2 if align == 'c' else cx
    pen = 0.0
    out = []
    cur = None
    start = None
    for ch in s:
        adv, d = GLYPHS[ch]
        toks = TOK.findall(d)
        i = 0
        while i < len(toks):
            t = toks[i]
            if t == 'Z':
                out.append('z')
                cur = start
                i += 1
                continue
            n = {'M': 1, 'L': 1, 'Q': 2}[t]
            pts = []
            for j in range(n):
                gx, gy = float(toks[i + 1 + 2 * j]), float(toks[i + 2 + 2 * j])
                X = round(x0 + (pen + gx) * k * sx + skew * (10 - gy) * k, 1)
                Y = round(top + gy * k, 1)
                pts.append((X, Y))
            if cur is None:
                out.append('M%s,%s' % (f(pts[0][0]), f(pts[0][1])))
            else:
                rel = ' '.join('%s,%s' % (f(x - cur[0]), f(y - cur[1])) for x, y in pts)
                out.append(t.lower() + rel)
            cur = pts[-1]
            if t == 'M':
                start = cur
            i += 1 + 2 * n
        pen += adv + track
    return ''.join(out).replace(',-', '-').replace(' -', '-')


def word_art(doc, s, cx, top, h, sw, fill, edge, outline, track=1.9, sx=1.0, skew=0.0,
             glow=None, shine=True, depth=0.0, glow_layers=3, edge_layer=True):
    """Layered lettering: optional glow, dark outline, coloured edge, gradient core, shine."""
    d = text_d(s, cx, top, h, track, sx, skew)
    out = []
    common = dict(fill='none', stroke_linejoin='round', stroke_linecap='round')
    if glow:
        for wdt, op in ((sw * 3.4, 0.12), (sw * 2.6, 0.18), (sw * 2.0, 0.3))[3 - glow_layers:]:
            out.append(path(d, stroke=glow, stroke_width=wdt, stroke_opacity=op, **common))
    if depth:
        dd = text_d(s, cx, top + depth, h, track, sx, skew)
        out.append(path(dd, stroke=outline, stroke_width=sw + sw * 0.9, **common))
    out.append(path(d, stroke=outline, stroke_width=sw + sw * 0.9, **common))
    if edge_layer:
        out.append(path(d, stroke=edge, stroke_width=sw + sw * 0.45, **common))
    out.append(path(d, stroke=fill, stroke_width=sw, **common))
    if shine:
        ds = text_d(s, cx - sw * 0.12, top - sw * 0.16, h, track, sx, skew)
        out.append(path(ds, stroke='#ffffff', stroke_width=sw * 0.28, stroke_opacity=0.55, **common))
    return '\n'.join(out)


def gold(doc):
    return doc.grad('gold', [(0, '#fffbe0'), (0.35, '#ffe066'), (0.55, '#f5b400'), (1, '#a85a00')])


def chrome(doc, key='chrome', x2=0, y2=1):
    return doc.grad(key, [(0, '#ffffff'), (0.3, '#c9ccd8'), (0.5, '#7d8193'), (0.52, '#4d5163'),
                          (0.75, '#b8bccb'), (1, '#f2f3f8')], x2=x2, y2=y2)
