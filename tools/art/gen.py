import os, sys
sys.path.insert(0, os.path.dirname(__file__))
import symbols
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'resources', 'Images')
os.makedirs(OUT, exist_ok=True)
files = {}
for c in range(10):
    files['item_%d' % c] = symbols.item(c)
    files['item_%d_on' % c] = symbols.item_on(c)
try:
    import ui
    files.update(ui.all_files())
except ImportError:
    pass
for n, t in files.items():
    open(os.path.join(OUT, n + '.svg'), 'w').write(t)
print(len(files), 'files')
