// The game for a screen reader and the keyboard: beside the canvas, a layer of real buttons
// laid over the drawn ones, named by their captions, in the screen's reading order; the popups,
// dialogs and service screens open over the machine as dialogs named by their titles, which
// take the focus and give it back once they close; and a polite live region that says what the
// game says aloud (each spin's result once the reels stop, the credit, gifts, free games).
//
// The game tells the layer the screen only when it changed (Module.vortaluxAccess.update, from
// src/app/web/AccessLayer), so the DOM changes only then: buttons are kept by their place in
// their dialog and caption, moved or renamed in place. A button pressed (a click, Enter or
// Space) is a tap of the game's at that button's centre, made through the game's own input.
(function () {
  "use strict";

  const NEWS_KEPT = 4;  // lines of the live region kept, for a reader that comes back to it

  function create(canvas, press) {
    const layer = document.createElement("div");
    layer.id = "access";
    const main = document.createElement("div");
    main.className = "access-group";
    layer.appendChild(main);
    const news = document.createElement("div");
    news.id = "access-news";
    news.setAttribute("role", "status");
    news.setAttribute("aria-live", "polite");
    // Each new line is read alone, not the lines kept before it.
    news.setAttribute("aria-atomic", "false");
    news.setAttribute("aria-relevant", "additions");
    document.body.appendChild(layer);
    document.body.appendChild(news);

    let version = 0;
    const buttons = new Map();  // key → <button>
    const dialogs = [];         // open dialogs, lowest first: {node, title, returnTo}

    function place() {
      const r = canvas.getBoundingClientRect();
      layer.style.left = r.left + "px";
      layer.style.top = r.top + "px";
      layer.style.width = r.width + "px";
      layer.style.height = r.height + "px";
    }

    // The dialogs as the game lists them, lowest first: from the first that differs on, the
    // old ones are removed and the new ones made; only the top one is shown, as only its
    // buttons can be pressed. Returns whether one that had the focus went, and what had the
    // focus before the first of those that went had opened.
    function updateDialogs(list) {
      let same = 0;
      while (same < dialogs.length && same < list.length && dialogs[same].title === list[same].title) ++same;
      let focusLost = false, returnTo = null;
      while (dialogs.length > same) {
        const gone = dialogs.pop();
        if (gone.node.contains(document.activeElement)) focusLost = true;
        returnTo = gone.returnTo;
        gone.node.remove();
      }
      for (let i = same; i < list.length; ++i) {
        const node = document.createElement("div");
        node.className = "access-group";
        node.setAttribute("role", "dialog");
        node.setAttribute("aria-modal", "true");
        node.setAttribute("aria-label", list[i].title);
        node.tabIndex = -1;
        layer.appendChild(node);
        // Where the focus goes back to once this one has closed: the button that had it, else
        // where the dialog under it would send it.
        const active = document.activeElement;
        const under = dialogs.length ? dialogs[dialogs.length - 1].returnTo : returnTo;
        const from = active && layer.contains(active) && active.dataset.key ? active.dataset.key : under;
        dialogs.push({ node, title: list[i].title, returnTo: from, focusPending: true });
      }
      dialogs.forEach((d, i) => { d.node.hidden = i !== dialogs.length - 1; });
      main.hidden = dialogs.length > 0;
      return { focusLost, returnTo };
    }

    // The focus back on the button of that key, else on the first button shown.
    function focusAgain(key) {
      const again = key && buttons.get(key);
      if (again && again.isConnected) again.focus();
      else {
        const first = layer.querySelector(".access-group:not([hidden]) button");
        if (first) first.focus();
      }
    }

    function update(json, newVersion) {
      let screen;
      try {
        screen = JSON.parse(json);
      } catch (e) {
        console.warn("accessible layer: " + e.message);
        return;
      }
      version = newVersion;
      place();
      const dialogChange = updateDialogs(screen.dialogs || []);
      let focusLost = dialogChange.focusLost;
      const seen = new Set(), counts = new Map();
      const groups = new Map();
      (screen.buttons || []).forEach((b, index) => {
        const base = `${b.dialog}|${b.caption}`;
        const n = (counts.get(base) || 0) + 1;
        counts.set(base, n);
        const key = `${base}|${n}`;
        seen.add(key);
        let button = buttons.get(key);
        if (!button) {
          button = document.createElement("button");
          button.type = "button";
          button.dataset.key = key;
          button.addEventListener("click", () => {
            press(version, Number(button.dataset.index));
          });
          buttons.set(key, button);
        }
        button.dataset.index = String(index);
        if (button.textContent !== b.caption) button.textContent = b.caption;
        button.style.left = 100 * b.x + "%";
        button.style.top = 100 * b.y + "%";
        button.style.width = 100 * b.w + "%";
        button.style.height = 100 * b.h + "%";
        const group = b.dialog >= 0 && dialogs[b.dialog] ? dialogs[b.dialog].node : main;
        if (!groups.has(group)) groups.set(group, []);
        groups.get(group).push(button);
      });
      for (const [key, button] of buttons) {
        if (seen.has(key)) continue;
        if (document.activeElement === button) focusLost = true;
        button.remove();
        buttons.delete(key);
      }
      // Each group's buttons in the screen's order: moved only where the order changed.
      for (const [group, list] of groups) {
        list.forEach((button, i) => {
          if (group.children[i] !== button) group.insertBefore(button, group.children[i] || null);
        });
      }
      // A dialog that opened takes the focus; one that closed gives it back.
      const opened = dialogs.some((d) => d.focusPending);
      for (const d of dialogs) d.focusPending = false;
      if (opened || (focusLost && dialogs.length)) dialogs[dialogs.length - 1].node.focus();
      else if (focusLost) focusAgain(dialogChange.returnTo);
    }

    function say(line) {
      const p = document.createElement("p");
      p.textContent = line;
      news.appendChild(p);
      while (news.childElementCount > NEWS_KEPT) news.firstElementChild.remove();
    }

    // Enter and Space on a button press it, Tab moves the focus: none of them is also the
    // game's own key (Space would spin), and Tab keeps its browser's meaning.
    const own = (event) => event.key === "Tab" ||
      (layer.contains(event.target) && (event.key === "Enter" || event.key === " "));
    for (const type of ["keydown", "keyup", "keypress"]) {
      document.addEventListener(type, (event) => { if (own(event)) event.stopPropagation(); }, { capture: true });
    }
    window.addEventListener("resize", place);
    place();
    return { update, say };
  }

  window.VortaluxAccess = { create };
})();
