"""Machine, reels, lamps, paylines, buttons, popups and effects."""
from lib import *
import symbols

# ------------------------------------------------------------------ layout (design units)
MW, MH = 640, 944                 # machine picture
MCX, MCY = 320, 472               # its centre in picture coordinates
REEL_Y = -120                     # reel container inside the machine
REEL_X = (-197, 0, 197)
PANEL_W, PANEL_H = 170, 260
LAMP_X = (-300, -98.5, 98.5, 300)
LAMP_Y = (-100, 0, 100)
LAMPS_Y = 103                      # machine lamp frames are centred here
FRAME_H = 738                      # lamp frame height: covers machine y 0 .. 738


def mx(x):
    return MCX + x


def my(y):
    return MCY - y


# row code -> y inside the payline picture (600 x 280, centred on the reel container)
LINE_W, LINE_H = 600, 280
PAYLINE = [(1, 1, 1), (2, 2, 2), (0, 0, 0), (2, 1, 0), (0, 1, 2), (0, 1, 0), (1, 0, 1), (1, 2, 1),
           (2, 1, 2), (2, 1, 1), (0, 1, 1), (1, 2, 2), (1, 0, 0), (2, 2, 1), (0, 0, 1), (1, 1, 2),
           (1, 1, 0), (2, 0, 2), (0, 2, 0), (2, 2, 0)]
LINE_COLOURS = ['#ff2a2a', '#22e84a', '#2f7bff', '#ffcc00', '#ff2ee0', '#00e0e0', '#ff8a00', '#9a40ff',
                '#a8e000', '#ff5c9a', '#00c08a', '#5a6cff', '#d87a2a', '#c000ff', '#00aaff', '#e0003a',
                '#6ad000', '#d060ff', '#e0b000', '#ff5a1e']


# ------------------------------------------------------------------ shared pieces
def glossy(doc, x, y, w, h, r, pal, key, pressed=False, rim=None):
    """Rounded glossy slab: pal = (light, mid, dark, deep)."""
    out = []
    if not pressed:
        out.append(path(rrect_d(x, y + 4, w, h, r), fill='#000000', opacity=0.45))
    else:
        out.append(path(rrect_d(x, y + 1.5, w, h, r), fill='#000000', opacity=0.35))
    rimg = rim or doc.grad('rim', [(0, '#fff8d0'), (0.35, '#ffd54a'), (0.7, '#c07a00'), (1, '#6a3a00')])
    out.append(path(rrect_d(x, y, w, h, r), fill=rimg))
    if pressed:
        body = doc.grad(key + 'p', [(0, pal[2]), (0.5, pal[1]), (1, pal[2])])
    else:
        body = doc.grad(key, [(0, pal[0]), (0.45, pal[1]), (1, pal[2])])
    i = 3.2
    out.append(path(rrect_d(x + i, y + i, w - 2 * i, h - 2 * i, r - i), fill=body, stroke=pal[3], stroke_width=1.2))
    # bottom bounce light and top gloss
    out.append(ellipse(x + w / 2, y + h - i - h * 0.12, w * 0.36, h * 0.12, fill=pal[0], opacity=0.35 if not pressed else 0.15))
    gl = doc.grad('gloss', [(0, '#ffffff', 0.7), (1, '#ffffff', 0.05)])
    gh = (h - 2 * i) * 0.46
    out.append(path(rrect_d(x + i + 3, y + i + 2, w - 2 * i - 6, gh, min(r - i - 1, gh / 2)), fill=gl,
                    opacity=0.9 if not pressed else 0.35))
    return '\n'.join(out)


def label(doc, s, cx, top, h, sw, outline, fill=None, track=1.9, sx=1.0):
    fill = fill or doc.grad('white', [(0, '#ffffff'), (0.6, '#fff8e8'), (1, '#ffd98a')])
    return word_art(doc, s, cx, top, h, sw, fill, outline, outline, track=track, sx=sx, shine=False)


def bulbs(doc, pts, r, lit):
    """A row of marquee bulbs, grouped so each bulb is only a circle or two."""
    if lit:
        g = doc.rgrad('bglow', [(0, '#ffffff', 0.95), (0.25, '#fff0a0', 0.8), (0.6, '#ffb020', 0.3), (1, '#ff8000', 0)])
        core = doc.rgrad('bcore', [(0, '#ffffff'), (0.5, '#fff4b0'), (1, '#ffb000')], fx=0.4, fy=0.35)
        return ('<g fill="%s">%s</g><g fill="%s">%s</g>' % (
            g, ''.join(circle(x, y, r * 2.8) for x, y in pts), core, ''.join(circle(x, y, r) for x, y in pts)))
    glass = doc.rgrad('boff', [(0, '#a07040'), (0.7, '#4a2a10'), (1, '#201000')], fx=0.4, fy=0.35)
    ring = doc.grad('bring', [(0, '#ffffff'), (0.5, '#9a9cb0'), (1, '#3a3c50')])
    return '<g fill="%s" stroke="%s" stroke-width="1.8">%s</g>' % (
        glass, ring, ''.join(circle(x, y, r + 0.9) for x, y in pts))


# ------------------------------------------------------------------ machine geometry
def arch_pts(inset, n):
    """Points along the topper's arched edge, inset from the outer edge."""
    cx, cy = 320, 132
    rx, ry = 316 - inset, 124 - inset
    pts = []
    for i in range(n):
        a = math.pi + math.pi * i / (n - 1)
        pts.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return pts


def topper_d(inset):
    rx, ry = 316 - inset, 124 - inset
    x0, x1 = 320 - rx, 320 + rx
    return 'M%s,226 L%s,132 A%s,%s 0 0 1 %s,132 L%s,226 Z' % tuple(map(f, (x0, x0, rx, ry, x1, x1)))


def bulb_positions():
    pos = []
    pos += arch_pts(15, 21)
    for y in (165, 200):
        pos.insert(0, (19, y))
        pos.append((621, y))
    for y in (262, 300, 338, 376):
        pos.insert(0, (19, y))
        pos.append((621, y))
    top = [(56 + 33.1 * i, 437) for i in range(17)]
    return pos + top


def machine():
    doc = Doc(MW, MH, 'slot machine cabinet, drawn at the safe-area centre; reels, lamps and counters sit on it')
    goldv = doc.grad('goldv', [(0, '#fff6c8'), (0.25, '#ffd24a'), (0.5, '#b87400'), (0.75, '#ffe27a'), (1, '#7a4200')])
    purple = doc.grad('body', [(0, '#4a1680'), (0.5, '#2a0a52'), (1, '#14042e')])
    # --- cabinet base and deck
    doc.add(path(rrect_d(2, 214, 636, 728, 26), fill=goldv))
    doc.add(path(rrect_d(7, 219, 626, 718, 22), fill=purple))
    # --- topper
    doc.add(path(topper_d(0), fill=goldv))
    doc.add(path(topper_d(7), fill='#2a0a00'))
    neon = doc.rgrad('tneon', [(0, '#c02aff'), (0.45, '#5a0aa0'), (1, '#14002e')], cx=0.5, cy=0.75, r=0.75)
    doc.add(path(topper_d(10), fill=neon))
    # light rays behind the logo, kept inside the arch (there is no clipping)
    ex = lambda a: (320 + 300 * math.cos(a), 132 + 108 * math.sin(a))
    for i in range(14):
        a0 = math.pi + math.pi * i / 14
        a1 = math.pi + math.pi * (i + 0.5) / 14
        doc.add(path(poly([(320, 176), ex(a0), ex(a1)]), fill='#ffffff', opacity=0.06))
    doc.add(path(topper_d(10), fill='none', stroke='#ff70ff', stroke_width=2, stroke_opacity=0.8))
    doc.add(bulbs(doc, bulb_positions()[:21], 4.6, False))
    logo_fill = doc.grad('logo', [(0, '#ffffff'), (0.3, '#fff07a'), (0.55, '#ffb400'), (1, '#ff6a00')])
    logo_edge = doc.grad('logoe', [(0, '#ffe9ff'), (1, '#ff2ad4')])
    doc.add(word_art(doc, 'VORTALUX', 322, 86, 72, 11, logo_fill, logo_edge, '#1e0030', track=1.7,
                     skew=0.1, glow='#ff40ff', depth=5, glow_layers=2))
    doc.add(path(text_d('CLASSIC SLOTS', 320, 184, 15, track=2.6), fill='none', stroke='#9ff6ff',
                 stroke_width=2.6, stroke_linecap='round', stroke_linejoin='round'))
    for x in (196, 444):
        doc.add(sparkle(x, 191, 7, '#9ff6ff'))
    # --- header display with the wild and scatter notes
    doc.add(path(rrect_d(12, 230, 616, 194, 14), fill=goldv))
    glass = doc.grad('glass', [(0, '#26114f'), (0.5, '#100428'), (1, '#1c0a3c')])
    doc.add(path(rrect_d(36, 238, 568, 178, 10), fill='#1a0800'))
    doc.add(path(rrect_d(39, 241, 562, 172, 8), fill=glass))
    for x in (226, 414):
        doc.add(path('M%s,252 L%s,402' % (x, x), stroke='#ffd24a', stroke_width=1.4, stroke_opacity=0.6))
    tiles = ((130, 1, 0.62, 'WILD x3'), (320, 9, 0.78, '12 FREE GAMES'), (510, 2, 0.62, 'WILD x2'))
    spot = doc.rgrad('spot', [(0, '#ff50ff', 0.45), (1, '#ff50ff', 0)])
    for cx, code, k, txt in tiles:
        doc.add(ellipse(cx, 300, 80, 50, fill=spot))
        body, _ = symbols.draw_symbol(doc, code, 0, 0)
        doc.add('<g transform="translate(%s,300) scale(%s)">%s</g>' % (f(cx), f(k), body))
        h = 15 if code != 9 else 13
        doc.add(word_art(doc, txt, cx, 356, h, 3, logo_fill, '#ff2ad4', '#ff2ad4', track=2, shine=False, edge_layer=False))
    gl = doc.grad('hgloss', [(0, '#ffffff', 0.18), (1, '#ffffff', 0)])
    doc.add(path(rrect_d(42, 243, 556, 60, 8), fill=gl))
    doc.add(bulbs(doc, bulb_positions()[21:33], 4.6, False))
    # --- reel frame: chrome band, dark window, dividers and lamp sockets
    ch = chrome(doc, 'chromeh', x2=1, y2=0)
    chv = chrome(doc, 'chromev')
    doc.add(path(rrect_d(2, 424, 636, 312, 18), fill=chv))
    doc.add(path(rrect_d(3, 425, 634, 310, 17), fill='none', stroke=doc.grad('goldrim', [(0, '#fff6c8'), (0.5, '#d89400'), (1, '#7a4200')]), stroke_width=3))
    doc.add(path(rrect_d(6, 428, 628, 304, 15), fill='none', stroke='#ffffff', stroke_width=1.2, stroke_opacity=0.7))
    doc.add(path(rrect_d(32, 448, 576, 282, 8), fill='#07000f', stroke='#1b0a2a', stroke_width=2))
    for y0 in (448,):
        doc.add(path(rrect_d(34, y0 + 2, 572, 12, 4), fill='#000000', opacity=0.5))
    for x in (LAMP_X[1], LAMP_X[2]):
        doc.add(path(rrect_d(mx(x) - 12, 450, 24, 278, 6), fill=ch))
        doc.add(path('M%s,452 L%s,726' % (f(mx(x)), f(mx(x))), stroke='#ffffff', stroke_width=1.2, stroke_opacity=0.6))
    socket = doc.grad('socket', [(0, '#3a3c50'), (1, '#ffffff')])
    for x in LAMP_X:
        for y in LAMP_Y:
            doc.add(circle(mx(x), my(REEL_Y + y), 15, fill=socket))
            doc.add(circle(mx(x), my(REEL_Y + y), 13, fill=doc.rgrad('dome', [(0, '#b07a3a'), (0.6, '#5a300c'), (1, '#240e02')], fx=0.38, fy=0.32)))
    doc.add(bulbs(doc, bulb_positions()[33:], 3.8, False))
    # --- counter strip and button tray
    doc.add(path(rrect_d(12, 740, 616, 80, 12), fill='#0c0220', stroke='#ffd24a', stroke_width=1.5, stroke_opacity=0.7))
    doc.add(path(rrect_d(14, 742, 612, 20, 10), fill='#ffffff', opacity=0.05))
    doc.add(path(rrect_d(8, 824, 624, 100, 20), fill=goldv))
    tray = doc.grad('tray', [(0, '#08010f'), (0.5, '#1c0836'), (1, '#34105e')])
    doc.add(path(rrect_d(13, 829, 614, 90, 16), fill=tray))
    doc.add(path('M30,930 L610,930', stroke='#ff70ff', stroke_width=2, stroke_opacity=0.6, stroke_linecap='round'))
    return doc.text()


def machine_frame(k, n=3):
    doc = Doc(MW, FRAME_H, 'machine lamp frame %d of %d (chasing bulbs), centred 103 above the machine centre' % (k, n))
    lit = [p for i, p in enumerate(bulb_positions()) if i % n == k - 1]
    doc.add(bulbs(doc, [p for p in lit if p[1] < 430], 4.6, True))
    doc.add(bulbs(doc, [p for p in lit if p[1] >= 430], 3.8, True))
    # a soft pulse over the logo every other step
    if k == 1:
        doc.add(ellipse(320, 125, 250, 60, fill=doc.rgrad('lp', [(0, '#ff9cff', 0.16), (1, '#ff9cff', 0)])))
    return doc.text()


# ------------------------------------------------------------------ reels
def reel():
    doc = Doc(PANEL_W, PANEL_H, 'reel strip background (cylinder), drawn 170 x 260 behind each reel')
    g = doc.grad('cyl', [(0, '#7d7365'), (0.12, '#d6cebd'), (0.3, '#f6f2e8'), (0.5, '#ffffff'),
                         (0.7, '#f6f2e8'), (0.88, '#d6cebd'), (1, '#7d7365')])
    doc.add(rect(0, 0, PANEL_W, PANEL_H, fill=g))
    side = doc.grad('side', [(0, '#000000', 0.35), (0.08, '#000000', 0), (0.92, '#000000', 0), (1, '#000000', 0.35)], x2=1, y2=0)
    doc.add(rect(0, 0, PANEL_W, PANEL_H, fill=side))
    return doc.text()


def reel_cover():
    doc = Doc(PANEL_W, PANEL_H, 'glass and shadow over each reel window (drawn at 75% opacity)')
    top = doc.grad('top', [(0, '#000000', 0.95), (0.5, '#000000', 0.35), (1, '#000000', 0)])
    bot = doc.grad('bot', [(0, '#000000', 0), (0.5, '#000000', 0.35), (1, '#000000', 0.95)])
    doc.add(rect(0, 0, PANEL_W, 62, fill=top))
    doc.add(rect(0, 198, PANEL_W, 62, fill=bot))
    side = doc.grad('side', [(0, '#000000', 0.6), (0.1, '#000000', 0), (0.9, '#000000', 0), (1, '#000000', 0.6)], x2=1, y2=0)
    doc.add(rect(0, 0, PANEL_W, PANEL_H, fill=side))
    doc.add(path(poly([(8, 0), (70, 0), (22, 260), (4, 260)]), fill='#ffffff', opacity=0.07))
    doc.add(path(poly([(84, 0), (98, 0), (52, 260), (40, 260)]), fill='#ffffff', opacity=0.05))
    doc.add(rect(1, 1, PANEL_W - 2, PANEL_H - 2, fill='none', stroke='#000000', stroke_width=2, stroke_opacity=0.6))
    return doc.text()


# ------------------------------------------------------------------ lamps
def light_off():
    doc = Doc(32, 32, 'win lamp, unlit glass (drawn at 25% opacity under the lit lamp)')
    g = doc.rgrad('off', [(0, '#ffd890'), (0.55, '#c06a10'), (1, '#502000')], fx=0.38, fy=0.32)
    doc.add(circle(16, 16, 13, fill=g, stroke='#2a1000', stroke_width=1.2))
    doc.add(ellipse(12, 10.5, 4.5, 2.8, fill='#ffffff', opacity=0.6))
    return doc.text()


def light_on():
    doc = Doc(60, 60, 'win lamp, lit, with halo')
    glow = doc.rgrad('glow', [(0, '#ffffff', 1), (0.2, '#fff6b0', 0.9), (0.5, '#ffb830', 0.45), (1, '#ff7a00', 0)])
    doc.add(circle(30, 30, 30, fill=glow))
    core = doc.rgrad('core', [(0, '#ffffff'), (0.45, '#fff8c8'), (0.8, '#ffc830'), (1, '#ff9000')], fx=0.4, fy=0.35)
    doc.add(circle(30, 30, 13, fill=core, stroke='#fff2a0', stroke_width=1.2))
    doc.add(sparkle(30, 30, 22, '#ffffff', 0.7))
    return doc.text()


# ------------------------------------------------------------------ paylines
def badge_slots():
    """Vertical places for the number badges at each end, spread around the row they end on."""
    slots = {}
    for side in (0, 2):
        rows = {}
        for n, line in enumerate(PAYLINE):
            rows.setdefault(line[side], []).append(n)
        for r, lines in rows.items():
            yc = LINE_H / 2 - (r - 1) * 85
            k = len(lines)
            for i, n in enumerate(lines):
                slots[(side, n)] = yc + (i - (k - 1) / 2) * 12
    return slots


def digits_d(num, cx, cy, h):
    s = str(num)
    return text_d(s, cx, cy - h / 2, h, track=1.6)


def payline(n):
    line = PAYLINE[n]
    col = LINE_COLOURS[n]
    doc = Doc(LINE_W, LINE_H, 'payline %d (rows %s) drawn across the reels, number badges at both ends' % (n + 1, line))
    slots = badge_slots()
    rowy = lambda r: LINE_H / 2 - (r - 1) * 85
    xs = [LINE_W / 2 + x for x in REEL_X]
    yl, yr = slots[(0, n)], slots[(2, n)]
    bx0, bx1 = 24, LINE_W - 24
    pts = [(bx0, yl), (46, yl), (xs[0], rowy(line[0])), (xs[1], rowy(line[1])), (xs[2], rowy(line[2])),
           (LINE_W - 46, yr), (bx1, yr)]
    d = poly(pts, close=False)
    j = dict(fill='none', stroke_linejoin='round', stroke_linecap='round')
    doc.add(path(d, stroke=col, stroke_width=16, stroke_opacity=0.18, **j))
    doc.add(path(d, stroke='#000000', stroke_width=8.5, stroke_opacity=0.65, **j))
    doc.add(path(d, stroke=col, stroke_width=5.5, **j))
    doc.add(path(d, stroke='#ffffff', stroke_width=1.6, stroke_opacity=0.75, **j))
    for bx, by in ((bx0, yl), (bx1, yr)):
        doc.add(circle(bx, by, 10.5, fill='#000000', opacity=0.7))
        doc.add(circle(bx, by, 9.2, fill=col, stroke='#ffffff', stroke_width=1.2))
        doc.add(path(digits_d(n + 1, bx, by, 9), stroke='#10002a', stroke_width=1.9, **j))
    return doc.text()


# ------------------------------------------------------------------ buttons
PALS = {
    'spin': ('#ffe680', '#ff8a10', '#c02800', '#5a0e00'),
    'bet': ('#b8ecff', '#2a8cff', '#0a3aa8', '#031a50'),
    'payline': ('#f6c4ff', '#b23cff', '#5a0aa8', '#28004e'),
    'leader': ('#b8fff0', '#14c8b4', '#04706a', '#02332e'),
    'free': ('#d8ffa8', '#4ccc1e', '#1a7006', '#0a3300'),
    'blue': ('#b8ecff', '#2a8cff', '#0a3aa8', '#031a50'),
    'green': ('#d8ffa8', '#4ccc1e', '#1a7006', '#0a3300'),
    'gray': ('#f0f0f4', '#9a9cab', '#55576a', '#24252e'),
}
OUTLINES = {'spin': '#6a1000', 'bet': '#061e5e', 'payline': '#30005a', 'leader': '#033a34', 'free': '#0c3a00'}
SMALL = (110, 86)
SPIN = (132, 96)


def trophy(doc, cx, cy, s):
    g = doc.grad('trophy', [(0, '#fffbe0'), (0.4, '#ffd23a'), (1, '#a05a00')], x2=1, y2=1)
    k = lambda x, y: '%s,%s' % (f(cx + x * s), f(cy + y * s))
    cup = 'M%s L%s Q%s %s Q%s %s Z' % (k(-14, -16), k(14, -16), k(14, 4), k(0, 6), k(-14, 4), k(-14, -16))
    handles = 'M%s Q%s %s Q%s %s M%s Q%s %s Q%s %s' % (k(-13, -12), k(-24, -12), k(-21, -3), k(-18, 4), k(-8, 4),
                                                    k(13, -12), k(24, -12), k(21, -3), k(18, 4), k(8, 4))
    stem = 'M%s L%s L%s L%s Z' % (k(-3, 5), k(3, 5), k(5, 12), k(-5, 12))
    base = rrect_d(cx - 11 * s, cy + 12 * s, 22 * s, 6 * s, 1.5 * s)
    out = []
    for d in (handles,):
        out.append(path(d, fill='none', stroke='#3a1a00', stroke_width=6 * s, stroke_linecap='round'))
        out.append(path(d, fill='none', stroke=g, stroke_width=3.2 * s, stroke_linecap='round'))
    for d in (cup, stem, base):
        out.append(path(d, fill=g, stroke='#3a1a00', stroke_width=1.6 * s, stroke_linejoin='round'))
    out.append(path(poly(star_pts(cx, cy - 6 * s, 6 * s, 2.6 * s, 5)), fill='#ffffff', opacity=0.85))
    out.append(path('M%s Q%s %s' % (k(-10, -13), k(-10, 0), k(-3, 3)), fill='none', stroke='#ffffff', stroke_width=1.6 * s,
                    stroke_opacity=0.6, stroke_linecap='round'))
    return '\n'.join(out)


def gift(doc, cx, cy, s):
    box = doc.grad('giftbox', [(0, '#ff7ad0'), (0.5, '#e0107a'), (1, '#7a0040')])
    rib = doc.grad('giftrib', [(0, '#fffbe0'), (0.5, '#ffd23a'), (1, '#b86a00')])
    out = []
    bd = rrect_d(cx - 14 * s, cy - 4 * s, 28 * s, 18 * s, 2 * s)
    ld = rrect_d(cx - 16 * s, cy - 10 * s, 32 * s, 7 * s, 2 * s)
    bow = 'M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z' % tuple(map(f, (
        cx, cy - 10 * s, cx - 14 * s, cy - 24 * s, cx - 11 * s, cy - 12 * s, cx - 10 * s, cy - 9 * s, cx, cy - 10 * s,
        cx + 14 * s, cy - 24 * s, cx + 11 * s, cy - 12 * s, cx + 10 * s, cy - 9 * s, cx, cy - 10 * s)))
    for d, fill in ((bd, box), (ld, box)):
        out.append(path(d, fill=fill, stroke='#3a0018', stroke_width=1.6 * s))
    out.append(rect(cx - 3.2 * s, cy - 10 * s, 6.4 * s, 24 * s, fill=rib))
    out.append(path(bow, fill=rib, stroke='#5a3000', stroke_width=1.3 * s, stroke_linejoin='round'))
    out.append(rect(cx - 13 * s, cy - 9 * s, 26 * s, 2 * s, fill='#ffffff', opacity=0.35))
    return '\n'.join(out)


def zigzag(doc, cx, cy, s, col):
    d = poly([(cx - 20 * s, cy + 4 * s), (cx - 8 * s, cy - 5 * s), (cx + 2 * s, cy + 5 * s), (cx + 12 * s, cy - 5 * s),
              (cx + 20 * s, cy + 1 * s)], close=False)
    j = dict(fill='none', stroke_linejoin='round', stroke_linecap='round')
    return (path(d, stroke='#1a0030', stroke_width=6 * s, **j) + path(d, stroke=col, stroke_width=3.2 * s, **j)
            + circle(cx - 20 * s, cy + 4 * s, 3.2 * s, fill=col, stroke='#1a0030', stroke_width=1.2)
            + circle(cx + 20 * s, cy + 1 * s, 3.2 * s, fill=col, stroke='#1a0030', stroke_width=1.2))


def button(kind, pressed):
    w, h = SPIN if kind == 'spin' else SMALL
    names = {'spin': 'SPIN', 'bet': 'BET ONE (raise the bet per line)', 'payline': 'LINES (lines in play)',
             'leader': 'leaderboard', 'free': 'free credits'}
    doc = Doc(w, h, '%s button%s' % (names[kind], ', pressed' if pressed else ''))
    pal = PALS[kind]
    dy = 2.5 if pressed else 0
    doc.add(glossy(doc, 2, 1 + dy, w - 4, h - 7, 20, pal, kind, pressed))
    ol = OUTLINES[kind]
    cx, cy = w / 2, h / 2 - 2.5 + dy
    if kind == 'spin':
        doc.add(label(doc, 'SPIN', cx, cy - 15, 30, 6.5, ol, track=2.2))
    elif kind == 'bet':
        doc.add(label(doc, 'BET', cx, cy - 21, 23, 5.2, ol))
        doc.add(label(doc, 'ONE', cx, cy + 8, 14, 3.6, ol))
    elif kind == 'payline':
        doc.add(zigzag(doc, cx, cy - 11, 1.0, '#ffe066'))
        doc.add(label(doc, 'LINES', cx, cy + 4, 17, 4.2, ol))
    elif kind == 'leader':
        doc.add(trophy(doc, cx, cy - 3, 1.35))
    else:
        doc.add(gift(doc, cx, cy - 2, 1.05))
        doc.add(label(doc, 'FREE', cx, cy + 15, 14, 3.6, ol))
    if pressed:
        doc.add(path(rrect_d(5, 4 + dy, w - 10, h - 13, 17), fill='#000000', opacity=0.18))
    return doc.text()


def free_fire():
    w, h = SMALL
    W, H = w + 34, h + 64
    doc = Doc(W, H, 'pulsing fire glow laid over the free-credits button')
    ox, oy = (W - w) / 2, (H - h) / 2
    outer = doc.grad('flame', [(0, '#ffd040', 0.3), (0.3, '#ff9a00', 0.85), (0.7, '#ff4a00', 0.9), (1, '#d01800', 0.7)])
    inner = doc.grad('flamei', [(0, '#fff8c0', 0.4), (0.35, '#fff080', 0.95), (1, '#ffb000', 0.9)])

    def tongue(x, base, hgt, wid, lean, up=True):
        s = -1 if up else 1
        return 'M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z' % tuple(map(f, (
            x - wid, base, x - wid * 1.1, base + s * hgt * 0.5, x + lean * 0.3, base + s * hgt * 0.6, x + lean, base + s * hgt,
            x + wid * 0.5, base + s * hgt * 0.55, x + wid * 1.1, base + s * hgt * 0.4, x + wid, base)))
    heights = (20, 30, 23, 34, 23, 30, 20)
    leans = (-5, 3, -3, 2, 3, -3, 5)
    for layer, fill, k in (('o', outer, 1.0), ('i', inner, 0.6)):
        for i in range(7):
            x = ox + 8 + i * (w - 16) / 6
            doc.add(path(tongue(x, oy + 8, heights[i] * k, 11 * k, leans[i] * k), fill=fill))
        for side in (-1, 1):
            for j in range(3):
                y = oy + 22 + j * 22
                x = ox + w / 2 + side * (w / 2 - 6)
                # side licks: small tongues rotated outwards
                doc.add('<g transform="translate(%s,%s) rotate(%s)">%s</g>' % (
                    f(x), f(y), side * 62, path(tongue(0, 0, (15 - j * 3) * k + 3, 7 * k, 2 * side), fill=fill)))
    r = rrect_d(ox + 2, oy + 1, w - 4, h - 7, 20)
    for wdt, op in ((12, 0.25), (7, 0.45), (3, 0.95)):
        doc.add(path(r, fill='none', stroke='#ffd23a', stroke_width=wdt, stroke_opacity=op))
    doc.add(path(r, fill=doc.grad('heat', [(0, '#fff2a0', 0.3), (1, '#ff6a00', 0.08)])))
    for x, y, s in ((ox + 6, oy + 6, 8), (ox + w - 8, oy + 12, 6), (ox + w / 2 + 30, oy + h - 10, 7)):
        doc.add(sparkle(x, y, s))
    return doc.text()


def plain_button(kind):
    doc = Doc(220, 64, '%s button face (nine-slice, border 26); its caption is a text label' % kind)
    doc.add(glossy(doc, 2, 1, 216, 58, 22, PALS[kind], kind))
    return doc.text()


def bt_close():
    doc = Doc(64, 64, 'close button for popups')
    doc.add(circle(32, 34, 29, fill='#000000', opacity=0.4))
    doc.add(circle(32, 32, 29, fill=doc.grad('ring', [(0, '#fff6c8'), (0.5, '#ffc21a'), (1, '#7a4200')])))
    doc.add(circle(32, 32, 24.5, fill=doc.rgrad('red', [(0, '#ff9a8a'), (0.55, '#e01a10'), (1, '#6a0000')], fx=0.4, fy=0.3),
                   stroke='#4a0000', stroke_width=1.2))
    doc.add(ellipse(32, 20, 16, 8, fill='#ffffff', opacity=0.35))
    d = 'M22,22 L42,42 M42,22 L22,42'
    doc.add(path(d, stroke='#4a0000', stroke_width=10, stroke_linecap='round'))
    doc.add(path(d, stroke='#ffffff', stroke_width=6, stroke_linecap='round'))
    return doc.text()


def bt_setting():
    doc = Doc(64, 64, 'settings button (gear)')
    doc.add(circle(32, 34, 29, fill='#000000', opacity=0.4))
    doc.add(circle(32, 32, 29, fill=chrome(doc)))
    doc.add(circle(32, 32, 24.5, fill=doc.rgrad('pur', [(0, '#d890ff'), (0.55, '#7a1ee0'), (1, '#2a0060')], fx=0.4, fy=0.3),
                   stroke='#1a0040', stroke_width=1.2))
    pts = []
    for i in range(8):
        for a_off, r in ((-11, 12.5), (-6, 17), (6, 17), (11, 12.5)):
            a = math.radians(i * 45 + a_off)
            pts.append((32 + r * math.cos(a), 32 + r * math.sin(a)))
    gear = poly(pts)
    doc.add(path(gear, fill='#1a0040', stroke='#1a0040', stroke_width=3.5, stroke_linejoin='round'))
    doc.add(path(gear, fill=doc.grad('gear', [(0, '#ffffff'), (0.6, '#d8dae6'), (1, '#8a8ca0')]), stroke_linejoin='round'))
    doc.add(circle(32, 32, 5.5, fill='#3a0a7a', stroke='#1a0040', stroke_width=1.5))
    doc.add(ellipse(32, 19, 15, 7, fill='#ffffff', opacity=0.25))
    return doc.text()


# ------------------------------------------------------------------ panels, titles, counters
def popup():
    W, H = 540, 320
    doc = Doc(W, H, 'popup panel, nine-slice with a 40-unit border')
    doc.add(path(rrect_d(0, 0, W, H, 34), fill=doc.grad('frame', [(0, '#fff6c8'), (0.08, '#ffd24a'), (0.5, '#c88400'),
                                                                   (0.92, '#ffd24a'), (1, '#7a4200')])))
    doc.add(path(rrect_d(6, 6, W - 12, H - 12, 29), fill='#2a0a00'))
    doc.add(path(rrect_d(9, 9, W - 18, H - 18, 26), fill=doc.grad('edge', [(0, '#ff8aff'), (0.5, '#8a1ad0'), (1, '#3a0a70')])))
    inner = doc.grad('inner', [(0, '#40157a'), (0.06, '#2c0c5e'), (0.5, '#1c0642'), (1, '#12042c')])
    doc.add(path(rrect_d(14, 14, W - 28, H - 28, 22), fill=inner))
    doc.add(path(rrect_d(18, 17, W - 36, 20, 10), fill='#ffffff', opacity=0.08))
    doc.add(path(rrect_d(14, 14, W - 28, H - 28, 22), fill='none', stroke='#000000', stroke_width=2, stroke_opacity=0.5))
    stud = doc.rgrad('stud', [(0, '#ffffff'), (0.4, '#ffe066'), (1, '#a05a00')], fx=0.35, fy=0.3)
    for x, y in ((24, 24), (W - 24, 24), (24, H - 24), (W - 24, H - 24)):
        doc.add(circle(x, y, 5.5, fill=stud, stroke='#3a1a00', stroke_width=1))
    return doc.text()


def number_bg():
    doc = Doc(80, 54, 'counter screen behind digits, nine-slice with a 14-unit border')
    doc.add(path(rrect_d(0, 0, 80, 54, 11), fill=chrome(doc)))
    doc.add(path(rrect_d(2.5, 2.5, 75, 49, 9), fill='#050005'))
    lcd = doc.grad('lcd', [(0, '#2a0810'), (0.25, '#12030a'), (1, '#1e050c')])
    doc.add(path(rrect_d(4, 4, 72, 46, 7.5), fill=lcd))
    doc.add(path(rrect_d(5, 5, 70, 9, 4), fill='#ffffff', opacity=0.07))
    return doc.text()


def title(text, w, h, letter_h, glow, sub):
    doc = Doc(w, h, sub)
    fill = doc.grad('tfill', [(0, '#ffffff'), (0.3, '#fff07a'), (0.55, '#ffb400'), (1, '#ff6a00')])
    edge = doc.grad('tedge', [(0, '#ffffff'), (1, glow)])
    doc.add(ellipse(w / 2, h / 2, w * 0.48, h * 0.46, fill=doc.rgrad('tglow', [(0, glow, 0.35), (1, glow, 0)])))
    top = (h - letter_h) / 2 - 3
    doc.add(word_art(doc, text, w / 2, top, letter_h, letter_h * 0.16, fill, edge, '#1e0030', track=1.8,
                     skew=0.08, glow=glow, depth=4))
    for x, y, s in ((w * 0.06, h * 0.25, 9), (w * 0.95, h * 0.7, 8), (w * 0.52, h * 0.12, 6)):
        doc.add(sparkle(x, y, s))
    return doc.text()


def coin(k):
    doc = Doc(48, 48, 'falling coin, view %d of 3' % k)
    face = doc.grad('face', [(0, '#fffbe0'), (0.35, '#ffd23a'), (0.7, '#f09a00'), (1, '#8a4200')], x1=0.1, y1=0, x2=0.9, y2=1)
    inner = doc.rgrad('cin', [(0, '#ffe680'), (0.8, '#f0a000'), (1, '#b86000')], fx=0.4, fy=0.35)
    edge = doc.grad('cedge', [(0, '#c87a00'), (0.5, '#7a3a00'), (1, '#c87a00')], x2=1, y2=0)
    sx = {1: 1.0, 2: 0.62, 3: 0.2}[k]
    cx, cy = 24, 24
    if k == 1:
        doc.add(circle(cx, cy, 22, fill=face, stroke='#5a2a00', stroke_width=1.6))
        doc.add(circle(cx, cy, 17, fill=inner, stroke='#fff3b0', stroke_width=1.3))
        doc.add(path(poly(star_pts(cx, cy + 0.8, 11, 4.8, 5)), fill='#ffe680', stroke='#8a4a00', stroke_width=1.4,
                     stroke_linejoin='round'))
        doc.add(ellipse(cx - 7, cy - 11, 8, 3.5, fill='#ffffff', opacity=0.55))
        doc.add(sparkle(cx + 12, cy - 12, 7))
    else:
        t = 5 if k == 2 else 4
        doc.add(path(rrect_d(cx - 22 * sx, cy - 22, 22 * sx * 2 + t, 44, 22 * sx), fill=edge, stroke='#5a2a00', stroke_width=1.4))
        if k == 3:
            for y in range(6, 44, 4):
                doc.add(path('M%s,%s L%s,%s' % tuple(map(f, (cx - 2, y, cx + 6, y))), stroke='#ffd23a', stroke_width=1,
                             stroke_opacity=0.6))
        doc.add(ellipse(cx, cy, 22 * sx, 22, fill=face, stroke='#5a2a00', stroke_width=1.4))
        if k == 2:
            doc.add(ellipse(cx, cy, 17 * sx, 17, fill=inner, stroke='#fff3b0', stroke_width=1.1))
            doc.add('<g transform="translate(%s,%s) scale(%s,1)">%s</g>' % (f(cx), f(cy), f(sx), path(
                poly(star_pts(0, 0.8, 11, 4.8, 5)), fill='#ffe680', stroke='#8a4a00', stroke_width=1.4, stroke_linejoin='round')))
            doc.add(ellipse(cx - 4, cy - 11, 5, 3.5, fill='#ffffff', opacity=0.55))
        else:
            doc.add(ellipse(cx - 1, cy - 6, 1.8, 9, fill='#ffffff', opacity=0.6))
    return doc.text()


def bg():
    W, H = 640, 1136
    doc = Doc(W, H, 'screen background behind the machine (stretched to the whole screen)')
    doc.add(rect(0, 0, W, H, fill=doc.grad('bgv', [(0, '#1a0638'), (0.5, '#2c0a5a'), (1, '#0a0220')])))
    doc.add(ellipse(320, 560, 520, 640, fill=doc.rgrad('bgr', [(0, '#ff40d0', 0.35), (0.5, '#7a1ad0', 0.2), (1, '#2a0a60', 0)])))
    for i in range(18):
        a0 = math.radians(i * 20)
        a1 = math.radians(i * 20 + 8)
        pts = [(320, 560), (320 + 900 * math.cos(a0), 560 + 900 * math.sin(a0)), (320 + 900 * math.cos(a1), 560 + 900 * math.sin(a1))]
        doc.add(path(poly(pts), fill='#ffffff', opacity=0.035))
    bokeh = doc.rgrad('bokeh', [(0, '#ffb0ff', 0.5), (0.7, '#ff60e0', 0.18), (1, '#ff60e0', 0)])
    bokeh2 = doc.rgrad('bokeh2', [(0, '#a0f0ff', 0.5), (0.7, '#40c0ff', 0.18), (1, '#40c0ff', 0)])
    import random
    rnd = random.Random(7)
    for i in range(26):
        x, y, r = rnd.uniform(0, W), rnd.uniform(0, H), rnd.uniform(8, 34)
        doc.add(circle(x, y, r, fill=bokeh if i % 2 else bokeh2))
    for i in range(22):
        x, y = rnd.uniform(10, W - 10), rnd.uniform(10, H - 10)
        doc.add(sparkle(x, y, rnd.uniform(3, 7), '#ffffff', 0.6))
    return doc.text()


def all_files():
    out = {'machine': machine(), 'reel': reel(), 'reel_cover': reel_cover(), 'light_on': light_on(),
           'light_off': light_off(), 'popup': popup(), 'number_bg': number_bg(), 'bg': bg(),
           'bt_close': bt_close(), 'bt_setting': bt_setting(), 'bt_free_fire': free_fire(),
           'txt_freegames': title('FREE GAMES', 480, 100, 56, '#ff2ad4', 'title art FREE GAMES for the free-games popups'),
           'txt_freecredits': title('FREE CREDITS', 460, 90, 48, '#20c8ff', 'title art FREE CREDITS for the free-credits popup')}
    for k in (1, 2, 3):
        out['machine_%d' % k] = machine_frame(k)
        out['coin_%d' % k] = coin(k)
    for n in range(20):
        out['line%02d' % (n + 1)] = payline(n)
    for kind in ('spin', 'bet', 'payline', 'leader', 'free'):
        out['bt_' + kind] = button(kind, False)
        out['bt_%s_on' % kind] = button(kind, True)
    for kind in ('blue', 'green', 'gray'):
        out['bt_' + kind] = plain_button(kind)
    return out
