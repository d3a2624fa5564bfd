// The page around the game: checks what the browser can do, turns the URL's parameters into
// the game's command line, loads the files with a progress bar, sizes the game's screen to the
// canvas in device pixels with the safe area of the notch, and shows a page of its own when the game can't run.
// It lies in its build's folder (builds/<build>/, named by index.html) and loads the program,
// its data and vortalux.js from there: one visit plays the files of one build.
//
// Test object: with ?test=1 the page offers window.vortalux (nothing of it exists otherwise).
// The game's frames then wait for it; every call is synchronous once `ready` has resolved:
//   vortalux.ready          Promise, resolved when the game has started (rejected with the
//                           page's one line when it could not, or was refused in a second tab)
//   vortalux.scene()        the element tree, as --dump-scene writes it (parsed JSON)
//   vortalux.store()        the stored entries, as --dump-store prints them (parsed JSON)
//   vortalux.script(text)   runs play-script commands ("tap NAME", "wait S", "frames N",
//                           "background", "foreground", ...) to their end in frames of exactly
//                           1/60 s, as a headless run does; a promise of the lines it reported
//   vortalux.tap(name)      presses and releases that button; false when there is none
//   vortalux.step(n)        runs n frames of 1/60 s (a promise: the frames wait for the
//                           browser's storage, so that a test plays as a headless run does)
//   vortalux.holdStorage(b) while true the storage's writes do not complete (a slow disk)
//   vortalux.storageTimes() how long each completed write of the storage took, in ms
//   vortalux.storageKind()  "IndexedDB", or "localStorage" where the browser has no IndexedDB
//   vortalux.play()         lets the game run on the animation frames (real time), pause() stops it
//   vortalux.frames()       {frames, workMs: [...]}: frames run and each recent frame's own work
//   vortalux.heapBytes()    the size of the WebAssembly heap
// A visit's first drawn frame is marked for everyone as performance mark "vortalux-first-frame";
// before it "vortalux-files-loaded" (the program and its resources fetched) and
// "vortalux-game-started" (compiled, this tab holds the saved game, the game made).
(function () {
  "use strict";

  const $ = (id) => document.getElementById(id);
  // This build's folder, where this script was loaded from.
  const BUILD_FOLDER = new URL(".", document.currentScript.src);
  const inBuild = (name) => new URL(name, BUILD_FOLDER).href;
  // How many characters of a text from outside a line shows (the game's engine::OUTSIDE_TEXT_SHOWN,
  // filled in when the site is laid out, cmake/AssembleWebSite.cmake).
  const OUTSIDE_TEXT_SHOWN = @OUTSIDE_TEXT_SHOWN@;

  // A text from outside (a parameter's value) in double quotes, as the game's own lines show
  // it (engine/OutsideText): controls, line separators and the bidirectional controls that
  // would reorder the line escaped, and anything beyond OUTSIDE_TEXT_SHOWN characters cut with
  // the text's length in UTF-8 bytes.
  function quotedOutsideText(text) {
    const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, "0");
    let out = "", characters = 0, cut = false;
    for (const character of text) {
      if (characters === OUTSIDE_TEXT_SHOWN) { cut = true; break; }
      // A lone surrogate reaches the game as U+FFFD, as the browser encodes it in UTF-8.
      let cp = character.codePointAt(0);
      if (cp >= 0xd800 && cp <= 0xdfff) cp = 0xfffd;
      if (cp === 0x0a) out += "\\n";
      else if (cp === 0x0d) out += "\\r";
      else if (cp === 0x09) out += "\\t";
      else if (cp === 0x5c) out += "\\\\";
      else if (cp === 0x22) out += '\\"';
      else if (cp < 0x20 || cp === 0x7f) out += "\\x" + hex(cp, 2);
      else if ((cp >= 0x80 && cp <= 0x9f) || cp === 0x2028 || cp === 0x2029 || (cp >= 0x202a && cp <= 0x202e) ||
               (cp >= 0x2066 && cp <= 0x2069)) out += "\\u" + hex(cp, 4);
      else out += String.fromCodePoint(cp);
      ++characters;
    }
    return cut ? `"${out}…" (${new TextEncoder().encode(text).length} bytes)` : `"${out}"`;
  }

  function showMessage(text) {
    $("loading").hidden = true;
    $("canvas").style.visibility = "hidden";
    if ($("access")) $("access").hidden = true;  // the game's buttons went with it
    $("message-text").textContent = text;
    $("message").hidden = false;
  }

  function webglWorks() {
    try {
      const probe = document.createElement("canvas");
      return !!(probe.getContext("webgl") || probe.getContext("experimental-webgl"));
    } catch (e) {
      return false;
    }
  }

  // The canvas in device pixels, within the limits of the screen the game draws into (the
  // game hands them over: minSide, maxSide, maxPixels); and the CSS safe-area insets in the
  // same pixels (the game's safe area has its corner at the lower left).
  function screenArgs(limits) {
    const canvas = $("canvas");
    const css = canvas.getBoundingClientRect();
    let ratio = window.devicePixelRatio || 1;
    const fit = Math.min(1, limits.maxSide / (css.width * ratio), limits.maxSide / (css.height * ratio),
                         Math.sqrt(limits.maxPixels / (css.width * ratio * css.height * ratio)));
    ratio *= fit;
    const w = Math.max(limits.minSide, Math.floor(css.width * ratio));
    const h = Math.max(limits.minSide, Math.floor(css.height * ratio));
    const inset = getComputedStyle($("safe-area"));
    const px = (v) => Math.round((parseFloat(v) || 0) * ratio);
    const top = px(inset.paddingTop), right = px(inset.paddingRight);
    const bottom = px(inset.paddingBottom), left = px(inset.paddingLeft);
    const args = ["--screen", `${w}x${h}@${Math.round(160 * ratio)}`];
    if (top || right || bottom || left) {
      const sw = Math.max(1, w - left - right), sh = Math.max(1, h - top - bottom);
      args.push("--safe-area", `${left},${bottom},${sw},${sh}`);
    }
    return args;
  }

  // ?ads=off&games=off → --ads=off --games=off, each parameter one argument whatever its value;
  // a parameter without a value is a bare option. "test" is the page's own. The game checks
  // the rest exactly as its command line (and what a browser refuses), and asks for them with
  // its screen's limits, within which the canvas's size is added unless the URL gives one.
  function commandLine(params) {
    const args = [];
    let testing = false, error = null;
    for (const [name, value] of params) {
      if (name === "test") {
        if (value === "1") testing = true;
        else error = error || `test takes only 1, got ${quotedOutsideText(value)}`;
        continue;
      }
      args.push(value === "" ? `--${name}` : `--${name}=${value}`);
    }
    const sized = params.has("screen");
    // The player's system asking for less motion is the game's --reduced-motion.
    if (!params.has("reduced-motion") && window.matchMedia && matchMedia("(prefers-reduced-motion: reduce)").matches)
      args.push("--reduced-motion");
    let limitsGiven = null;
    return {
      testing, error,
      forLimits: (limits) => {
        limitsGiven = limits;
        return sized ? args : [...screenArgs(limits), ...args];
      },
      // The canvas's screen follows the window unless the URL gives one; null before the game
      // has asked for its arguments.
      screenNow: () => (sized || !limitsGiven ? null : screenArgs(limitsGiven).join(" ")),
    };
  }

  // A resized window or a turned phone: the page measures the screen again (once an animation
  // frame) and the game lays itself out for it at its next frame.
  function followScreenChanges(screenNow) {
    let queued = false, last = null;
    const measure = () => {
      queued = false;
      const line = screenNow();
      if (line && line !== last && window.Module) {
        if (last !== null) Module.vortaluxScreen = line;
        last = line;
      }
    };
    const changed = () => {
      if (!queued) { queued = true; requestAnimationFrame(measure); }
    };
    for (const name of ["resize", "orientationchange"]) window.addEventListener(name, changed);
    if (window.visualViewport) window.visualViewport.addEventListener("resize", changed);
    return measure;
  }

  // The images' animations the game leaves out of its frames while it runs on its own (the
  // glow's pulse on the free-credit button, the machine's chasing lamps; src/app/web/
  // AnimationLayer): each is laid over the canvas where the game would draw it, from pixels
  // rasterised once at that size, and run by a CSS animation, which the browser's compositor
  // runs without a frame of the game's, from where the game's clock stands. A pulse fades up
  // from nothing and down again, linearly; frames show in turn, side by side in a strip that
  // steps along behind a window of one frame.
  function animationLayer(canvas) {
    const layer = document.createElement("div");
    layer.id = "animations";
    canvas.after(layer);
    const pictures = new Map();  // the game's key → its frames' canvases, in order; latest used last
    const KEPT_UNUSED = 4;       // pictures kept while not shown (under a popup), for coming back
    const place = () => {
      const r = canvas.getBoundingClientRect();
      Object.assign(layer.style, { left: r.left + "px", top: r.top + "px", width: r.width + "px", height: r.height + "px" });
    };
    window.addEventListener("resize", place);
    // Where on the layer, which lies over the canvas: in parts of the canvas's pixels, so that
    // it stays in place however the canvas is scaled.
    const percent = (v, of) => (of > 0 ? (100 * v) / of : 0) + "%";
    // Each animation shows through a window of the part the game shows of it (what an opaque
    // picture over a side of it hides, it leaves out), and fills its whole area in it.
    const node = (a, frames) => {
      const [sx, sy, sw, sh] = a.shown;
      const window_ = document.createElement("div");
      window_.className = "shown";
      Object.assign(window_.style, { left: percent(sx, canvas.width), top: percent(sy, canvas.height),
                                     width: percent(sw, canvas.width), height: percent(sh, canvas.height) });
      const box = { left: percent(a.x - sx, sw), top: percent(a.y - sy, sh), width: percent(a.w, sw), height: percent(a.h, sh) };
      const cycle = a.seconds * a.frames;
      const timing = { animationDuration: cycle + "s", animationDelay: -(a.at % cycle) + "s" };
      if (a.kind === "pulse") {
        frames[0].className = "pulse";
        Object.assign(frames[0].style, box, timing);
        window_.appendChild(frames[0]);
        return window_;
      }
      const view = window_.appendChild(document.createElement("div"));
      view.className = "frames";
      Object.assign(view.style, box);
      const strip = view.appendChild(document.createElement("div"));
      strip.className = "strip";
      Object.assign(strip.style, timing, { width: frames.length * 100 + "%",
                                           animationTimingFunction: `steps(${frames.length})` });
      for (const f of frames) strip.appendChild(f).style.width = 100 / frames.length + "%";
      return window_;
    };
    return {
      // Frame `index` of `count` of an animation's pictures, as RGBA bytes.
      picture(key, index, count, width, height, rgba) {
        const bitmap = document.createElement("canvas");
        bitmap.width = width;
        bitmap.height = height;
        bitmap.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
        if (!pictures.has(key) || index === 0) pictures.set(key, new Array(count));
        pictures.get(key)[index] = bitmap;
      },
      // Whether the page holds every frame of those pictures.
      has(key) {
        return pictures.has(key) && pictures.get(key).every(Boolean);
      },
      // The animations of the frame now, in the canvas's pixels.
      update(list) {
        place();
        const shown = list.filter((a) => this.has(a.key));
        for (const a of shown) {
          const frames = pictures.get(a.key);
          pictures.delete(a.key);
          pictures.set(a.key, frames);
        }
        layer.replaceChildren(...shown.map((a) => node(a, pictures.get(a.key))));
        const unused = [...pictures.keys()].filter((key) => !list.some((a) => a.key === key));
        for (const key of unused.slice(0, Math.max(0, unused.length - KEPT_UNUSED))) pictures.delete(key);
      },
    };
  }

  // The sizes of this build's large files as they are, unpacked (filled in when the site is
  // laid out, cmake/AssembleWebSite.cmake): a host that sends them gzip-packed says the packed
  // length in Content-Length, while the page reads them unpacked.
  const FILE_BYTES = @FILE_BYTES@;

  // Both large files of this build at once, with one bar for their bytes together: what has
  // arrived against what will arrive, both unpacked.
  async function fetchAll(names, onProgress) {
    const done = new Map();
    const total = names.reduce((sum, n) => sum + (FILE_BYTES[n] || 0), 0);
    const report = () => {
      let got = 0;
      for (const n of names) got += done.get(n) || 0;
      onProgress(got, total);
    };
    return Promise.all(names.map(async (name) => {
      const response = await fetch(inBuild(name));
      if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
      if (!response.body || !total) {
        const whole = await response.arrayBuffer();
        done.set(name, whole.byteLength);
        report();
        return whole;
      }
      const reader = response.body.getReader();
      const parts = [];
      let got = 0;
      for (;;) {
        const { done: finished, value } = await reader.read();
        if (finished) break;
        parts.push(value);
        got += value.length;
        done.set(name, got);
        report();
      }
      const bytes = new Uint8Array(got);
      let at = 0;
      for (const p of parts) { bytes.set(p, at); at += p.length; }
      return bytes.buffer;
    }));
  }

  function testObject(started) {
    const text = (ptr) => JSON.parse(Module.UTF8ToString(ptr));
    const call = (name, types, args) => Module.ccall(name, "number", types, args);
    const items = () => Module.vortaluxItems;
    // The test's frames wait for the browser's storage between them (see WebApp::Step).
    const storageIdle = () => (items() ? items().idle() : Promise.resolve());
    return {
      ready: started,
      scene: () => text(call("vortalux_test_scene", [], [])),
      store: () => text(call("vortalux_test_store", [], [])),
      script: async (commands) => {
        call("vortalux_test_script_start", ["string"], [commands]);
        for (;;) {
          const reports = text(call("vortalux_test_script_continue", [], []));
          if (reports !== null) return reports;
          await storageIdle();
        }
      },
      tap: (name) => call("vortalux_test_tap", ["string"], [name]) === 1,
      step: async (n) => {
        for (let left = n | 0; left > 0;) {
          left -= call("vortalux_test_step", ["number"], [left]);
          if (left > 0) await storageIdle();
        }
      },
      // The storage's writes complete only once released (a slow disk), and the time each
      // completed write took, in ms.
      holdStorage: (hold) => {
        const s = items();
        s.hold = !!hold;
        if (!hold) { const held = s.held; s.held = []; held.forEach((finish) => finish()); }
      },
      storageTimes: () => (items() ? items().times.slice() : []),
      storageKind: () => (!items() ? null : items().state === 1 ? "IndexedDB" : "localStorage"),
      play: () => { call("vortalux_test_pause", ["number"], [0]); },
      pause: () => { call("vortalux_test_pause", ["number"], [1]); },
      frames: () => text(call("vortalux_test_frames", [], [])),
      heapBytes: () => Module.HEAPU8.length,
    };
  }

  // The service worker keeps the site for offline play (browsers allow it over HTTPS and on
  // localhost only). It is registered once the page has loaded what it will (its build, or
  // nothing more when it shows its own line instead of the game), so that its install takes
  // the build's files from what the page's loads brought, not from the server again, and the
  // first visit's loads never wait behind it.
  function keepForOffline() {
    if (!("serviceWorker" in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register("sw.js").catch((e) => console.warn("offline copy: " + e.message));
  }

  // The audio context the game's sound plays in (SDL's), once there is one.
  const gameSound = () => window.Module && Module.SDL2 && Module.SDL2.audioContext;

  // Browsers let sound start only inside a tap's end, a click or a key press. Emscripten's own
  // listeners try once each, a touch at its start, which gives a phone no sound for the whole
  // visit; so at every such moment the page resumes the game's sound whenever it is not playing
  // (a phone may also stop it while the page is away).
  function resumeSoundOnInput() {
    const resume = () => {
      const sound = gameSound();
      // Sound the game let rest wakes at the game's next sound.
      if (sound && sound.state !== "running" && sound.state !== "closed" && !restingSound) {
        sound.resume().catch((e) => console.warn("sound: " + e.message));
      }
    };
    for (const name of ["touchend", "pointerup", "mousedown", "keydown"]) {
      document.addEventListener(name, resume, { capture: true, passive: true });
    }
  }

  // The game lets its sound rest once it has been quiet a while (src/app/web/SoundRest.h): the
  // page suspends the sound it plays, if it plays, and resumes it at the game's next sound.
  let restingSound = false;
  const soundRest = {
    rest(resting) {
      const sound = gameSound();
      if (!sound || sound.state === "closed") return;
      if (resting && sound.state === "running") {
        restingSound = true;
        sound.suspend().catch((e) => console.warn("sound: " + e.message));
      } else if (!resting && restingSound) {
        restingSound = false;
        sound.resume().catch((e) => console.warn("sound: " + e.message));
      }
    },
  };

  // The game's sound leaves through an AudioWorklet where the browser offers one, instead of
  // the deprecated script processor SDL's audio asks for: its createScriptProcessor gets an
  // object that plays the same way (onaudioprocess filled with each block, connect,
  // disconnect), whose blocks the worklet (vortalux-sound.js) plays on the audio thread. A
  // browser without worklets, or a worklet that could not load, plays through the script
  // processor as before.
  function soundThroughAudioWorklet() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || typeof AudioWorkletNode !== "function" || !("audioWorklet" in Context.prototype)) return;
    const scriptProcessor = Context.prototype.createScriptProcessor;
    if (typeof scriptProcessor !== "function") return;
    Context.prototype.createScriptProcessor = function (frames, inputs, channels) {
      // The game records nothing: a processor with inputs is someone else's.
      if (inputs) return scriptProcessor.call(this, frames, inputs, channels);
      return workletOutput(this, frames || 4096, channels || 2, () => scriptProcessor.call(this, frames, 0, channels));
    };
  }

  function workletOutput(context, frames, channels, fallback) {
    const output = { onaudioprocess: null };
    let node = null, destination = null, gone = false;
    // One block of the game's sound, made as the script processor's event would ask for it.
    const block = () => {
      const data = [];
      for (let c = 0; c < channels; ++c) data.push(new Float32Array(frames));
      const outputBuffer = { numberOfChannels: channels, length: frames, sampleRate: context.sampleRate,
                             getChannelData: (c) => data[c] };
      try {
        if (output.onaudioprocess) output.onaudioprocess({ outputBuffer });
      } catch (e) {
        console.warn("sound: " + e);
      }
      return data;
    };
    context.audioWorklet.addModule(inBuild("vortalux-sound.js")).then(() => {
      if (gone) return;
      node = new AudioWorkletNode(context, "vortalux-output", {
        numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [channels], processorOptions: { blockFrames: frames } });
      node.port.onmessage = () => {
        const data = block();
        node.port.postMessage(data, data.map((d) => d.buffer));
      };
      if (destination) node.connect(destination);
    }).catch((e) => {
      console.warn("sound: the audio worklet could not load (" + e + "); playing through a script processor");
      if (gone) return;
      node = fallback();
      node.onaudioprocess = (event) => { if (output.onaudioprocess) output.onaudioprocess(event); };
      if (destination) node.connect(destination);
    });
    output.connect = (to) => {
      destination = to;
      if (node) node.connect(to);
    };
    output.disconnect = () => {
      gone = true;
      if (!node) return;
      if (node.port) node.port.onmessage = null;
      else node.onaudioprocess = null;
      node.disconnect();
    };
    return output;
  }

  // Where the browser has no IndexedDB the game keeps its progress in localStorage, which a
  // browser killed within seconds of a move can lose: the page says so for a while.
  function noteStorage(kind, why) {
    if (kind !== "localStorage") return;
    const note = document.createElement("div");
    note.id = "storage-note";
    note.setAttribute("role", "status");
    note.textContent = `This browser keeps VORTALUX's progress in its local storage (${why}): ` +
                       "a browser closed by force can lose the last moves.";
    note.addEventListener("click", () => note.remove());
    document.body.appendChild(note);
    setTimeout(() => note.remove(), 12000);
  }

  // A long press or a right click on the game opens no menu of the browser's.
  function keepContextMenuOff() {
    $("canvas").addEventListener("contextmenu", (event) => event.preventDefault());
  }

  async function main() {
    keepContextMenuOff();
    resumeSoundOnInput();
    soundThroughAudioWorklet();
    if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
      showMessage("VORTALUX needs a browser that runs WebAssembly. Please open it in a current browser.");
      return;
    }
    if (!webglWorks()) {
      showMessage("VORTALUX needs WebGL, which this browser lacks or has turned off.");
      return;
    }
    const line = commandLine(new URLSearchParams(location.search));
    if (line.error) {
      showMessage(line.error);
      keepForOffline();  // nothing more to load here: the worker may install now
      return;
    }

    let resolveStarted, rejectStarted;
    const started = new Promise((resolve, reject) => { resolveStarted = resolve; rejectStarted = reject; });
    started.catch(() => {});
    if (line.testing) window.vortalux = testObject(started);

    const bar = $("progress-bar"), barText = $("progress-text");
    let files;
    try {
      files = await fetchAll(["vortalux.wasm", "vortalux.data"], (got, total) => {
        // Whole percents reached: 100 % only once the last byte is there.
        const percent = total ? Math.min(100, Math.floor((100 * got) / total)) : 0;
        bar.style.width = percent + "%";
        $("progress").setAttribute("aria-valuenow", String(percent));
        barText.textContent = `Loading… ${percent}%`;
      });
    } catch (e) {
      showMessage(`VORTALUX could not be loaded (${e.message}). Check the connection and reload the page.`);
      rejectStarted(new Error("load failed"));
      return;
    }
    performance.mark("vortalux-files-loaded");
    barText.textContent = "Starting…";

    window.Module = {
      canvas: $("canvas"),
      // Asked by the game as it starts, which reads each argument whole with its length.
      pageArguments: line.forLimits,
      vortaluxTest: line.testing,
      wasmBinary: files[0],
      getPreloadedPackage: (name) => (name.endsWith("vortalux.data") ? files[1] : null),
      locateFile: (path) => inBuild(path),
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onGameError: (text) => {
        showMessage(text);
        keepForOffline();
        rejectStarted(new Error(text));
      },
      onAbort: (what) => {
        showMessage(`VORTALUX stopped: ${what}. Reload the page to play on.`);
        rejectStarted(new Error(String(what)));
      },
      onFirstFrame: () => {
        performance.mark("vortalux-first-frame");
        $("loading").hidden = true;
      },
      onGameEnded: () => showMessage("VORTALUX has closed. Reload the page to play again."),
      // The game starts once this tab holds the saved game (a second tab is refused).
      onGameStarted: () => {
        performance.mark("vortalux-game-started");
        keepForOffline();
        if (line.testing) $("loading").hidden = true;  // under test no frame runs until asked
        resolveStarted();
      },
      showMessage,
      onStorageKind: noteStorage,
      // The buttons and dialogs for a screen reader and the keyboard (vortalux-access.js).
      vortaluxAccess: window.VortaluxAccess
        ? VortaluxAccess.create($("canvas"), (version, index) =>
            Module.ccall("vortalux_access_press", "number", ["number", "number"], [version, index]))
        : null,
      vortaluxAnimations: animationLayer($("canvas")),
      vortaluxSound: soundRest,
      onGameRefused: () => {
        keepForOffline();
        rejectStarted(new Error($("message-text").textContent));
      },
    };
    // The screen the game starts on is the first measured; each change after it is handed over.
    const measureScreen = followScreenChanges(line.screenNow);
    const startedOn = Module.pageArguments;
    Module.pageArguments = (limits) => {
      const args = startedOn(limits);
      measureScreen();
      return args;
    };
    const script = document.createElement("script");
    script.src = inBuild("vortalux.js");
    script.onerror = () => {
      showMessage("VORTALUX could not be loaded (vortalux.js). Check the connection and reload the page.");
      rejectStarted(new Error("load failed"));
    };
    document.body.appendChild(script);
  }

  main();
})();
