// The game's items in the browser's storage (IndexedDB "vortalux", object store "items"), read
// and written from a page of the site as the game keeps them.

// The text of one item, or null.
export function readItem(page, name) {
  return page.evaluate((n) => new Promise((resolve, reject) => {
    const open = indexedDB.open("vortalux", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("items");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const get = db.transaction("items", "readonly").objectStore("items").get(n);
      get.onsuccess = () => { db.close(); resolve(get.result === undefined ? null : get.result); };
      get.onerror = () => { db.close(); reject(get.error); };
    };
  }), name);
}

// Every item, as [name, text] pairs sorted by name.
export function readItems(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open("vortalux", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("items");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction("items", "readonly").objectStore("items");
      const keys = store.getAllKeys(), values = store.getAll();
      values.onsuccess = () => {
        db.close();
        resolve(keys.result.map((k, i) => [String(k), values.result[i]]).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
      };
      values.onerror = () => { db.close(); reject(values.error); };
    };
  }));
}

// Writes one item (a test damaging the save, as a disk or an editor would).
export function writeItem(page, name, text) {
  return page.evaluate((n, t) => new Promise((resolve, reject) => {
    const open = indexedDB.open("vortalux", 1);
    open.onupgradeneeded = () => open.result.createObjectStore("items");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const tx = db.transaction("items", "readwrite");
      tx.objectStore("items").put(t, n);
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onabort = () => { db.close(); reject(tx.error); };
    };
  }), name, text);
}
