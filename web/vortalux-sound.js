// The game's sound output on the browser's audio thread (an AudioWorklet), where the browser
// offers one: the page (vortalux-page.js) hands it the mixer's blocks as the game makes them,
// and this processor plays them 128 frames at a time, asking for the next block while two are
// still ahead, as the script processor's double buffer did before. A block that is late
// plays as silence; the game's sound is never held up by it.
class VortaluxOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.blockFrames = options.processorOptions.blockFrames;
    this.queue = [];  // blocks to play, each one Float32Array per channel
    this.offset = 0;  // frames of the first block already played
    this.queued = 0;  // frames queued and not yet played
    this.asked = 0;   // blocks asked for and not yet come
    this.port.onmessage = (event) => {
      const block = event.data;
      if (!Array.isArray(block) || !block.length || !(block[0] instanceof Float32Array)) return;
      this.queue.push(block);
      this.queued += block[0].length;
      this.asked = Math.max(0, this.asked - 1);
    };
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const frames = out[0].length;
    let written = 0;
    while (written < frames && this.queue.length) {
      const block = this.queue[0];
      const n = Math.min(frames - written, block[0].length - this.offset);
      for (let c = 0; c < out.length; ++c)
        out[c].set(block[Math.min(c, block.length - 1)].subarray(this.offset, this.offset + n), written);
      written += n;
      this.offset += n;
      this.queued -= n;
      if (this.offset === block[0].length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    for (let c = 0; c < out.length; ++c) out[c].fill(0, written);
    while (this.queued + this.asked * this.blockFrames < 2 * this.blockFrames) {
      ++this.asked;
      this.port.postMessage(0);
    }
    return true;
  }
}

registerProcessor("vortalux-output", VortaluxOutput);
