// Draws the resting card's shadow once, into ui/assets/card-shadow.png, which
// the style sheet lays around every card as a nine-part border image.
//
// The look is the one a "box-shadow: 0 18px 44px #94a3b826" gives a card of
// 24px corners: the card's outline moved 18px down, blurred as CSS blurs a
// shadow (a Gaussian of half the blur length as its deviation) in the slate
// colour at 38/255, and cut out where the card itself stands. A browser that
// paints on the processor blurs such a shadow anew for every card in every
// frame that redraws the card, a good part of a search keystroke's frame on a
// board full of cards; an image is blurred once and then only copied.
//
//   node ui/tools/card_shadow.js     rewrites ui/assets/card-shadow.png
//
// The geometry, in the image's pixels: the card (144 x 144) stands 44px from
// the sides and 26px from the top, so that its shadow (18px lower) reaches
// 44px beyond it on every side. The shadow's corner ends 24 + 44px inside its
// edge, so each of the nine parts' borders (SLICE) lies 44 + 68px in from the
// image's edges, and the 8px between them is the same all along an edge.

import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

export const SLICE = 112;
const SIZE = 2 * SLICE + 8;
const CARD = { x: 44, y: 26, size: SIZE - 88, radius: 24 };
const OFFSET_Y = 18;
const SIGMA = 44 / 2;
const COLOUR = [0x94, 0xa3, 0xb8];
const ALPHA = 0x26;
const SAMPLES = 4; // per pixel and axis, for the outline's edges

// How much of each pixel a rounded square covers (0-1), sampled SAMPLES^2 times.
function coverage(left, top) {
  const { size, radius } = CARD;
  const inside = (x, y) => {
    const dx = Math.max(left + radius - x, 0, x - (left + size - radius));
    const dy = Math.max(top + radius - y, 0, y - (top + size - radius));
    if (x < left || x > left + size || y < top || y > top + size) return false;
    return dx * dx + dy * dy <= radius * radius;
  };
  const cover = new Float64Array(SIZE * SIZE);
  for (let y = 0; y < SIZE; y++) {
    for (let x = 0; x < SIZE; x++) {
      let hits = 0;
      for (let sy = 0; sy < SAMPLES; sy++) {
        for (let sx = 0; sx < SAMPLES; sx++) {
          if (inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES)) hits++;
        }
      }
      cover[y * SIZE + x] = hits / (SAMPLES * SAMPLES);
    }
  }
  return cover;
}

// A Gaussian blur of deviation SIGMA, along rows and then columns; nothing lies
// beyond the image (the shape stands well inside it).
function blur(values) {
  const reach = Math.ceil(3 * SIGMA);
  const kernel = [];
  let total = 0;
  for (let i = -reach; i <= reach; i++) {
    const weight = Math.exp(-(i * i) / (2 * SIGMA * SIGMA));
    kernel.push(weight);
    total += weight;
  }
  const pass = (source, step, along) => {
    const out = new Float64Array(source.length);
    for (let line = 0; line < SIZE; line++) {
      for (let i = 0; i < SIZE; i++) {
        let sum = 0;
        for (let k = -reach; k <= reach; k++) {
          const j = i + k;
          if (j >= 0 && j < SIZE) sum += kernel[k + reach] * source[line * along + j * step];
        }
        out[line * along + i * step] = sum / total;
      }
    }
    return out;
  };
  return pass(pass(values, 1, SIZE), SIZE, 1);
}

// The image's pixels, RGBA row after row.
export function cardShadowPixels() {
  const shadow = blur(coverage(CARD.x, CARD.y + OFFSET_Y));
  const card = coverage(CARD.x, CARD.y);
  const pixels = Buffer.alloc(SIZE * SIZE * 4);
  for (let i = 0; i < SIZE * SIZE; i++) {
    pixels.set(COLOUR, i * 4);
    pixels[i * 4 + 3] = Math.round(ALPHA * shadow[i] * (1 - card[i]));
  }
  return { width: SIZE, height: SIZE, pixels };
}

// The PNG container is written here: zlib compresses the rows, but Node has no
// CRC-32 of its own before version 22 and the project takes no image package
// for one file drawn by hand.
const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const tail = Buffer.alloc(4);
  tail.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, tail]);
}

// An 8-bit RGBA PNG of the pixels, every row unfiltered.
export function encodePng({ width, height, pixels }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; y++) {
    pixels.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export const cardShadowFile = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'assets', 'card-shadow.png');

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  writeFileSync(cardShadowFile, encodePng(cardShadowPixels()));
  console.log(`wrote ${cardShadowFile}`);
}
