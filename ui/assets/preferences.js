// The two view preferences kept in local storage: the title font size and the
// window size.

export const FONT_SIZE_KEY = 'norvane.memo-font-size';
export const WINDOW_SIZE_KEY = 'norvane.window-size';
export const FONT_SIZE_MIN = 12;
export const FONT_SIZE_MAX = 30;
export const FONT_SIZE_DEFAULT = 18;
export const WINDOW_MIN_WIDTH = 640;
export const WINDOW_MIN_HEIGHT = 480;

// The stored font size when it is a number from 12 to 30, else 18.
export function readFontSize(text) {
  const size = Number(text);
  return Number.isFinite(size) && size >= FONT_SIZE_MIN && size <= FONT_SIZE_MAX
    ? size
    : FONT_SIZE_DEFAULT;
}

export function clampFontSize(size) {
  return Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, size));
}

// A stored window size as {width, height}, or null when the text is not JSON or
// lacks numeric members (such a text is to be removed).
export function parseWindowSize(text) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const width = value?.width;
  const height = value?.height;
  if (!Number.isFinite(width) || !Number.isFinite(height)) return null;
  return { width, height };
}

export function isRestorableSize({ width, height }) {
  return width >= WINDOW_MIN_WIDTH && height >= WINDOW_MIN_HEIGHT;
}

// The text stored for a window size the host reported.
export function windowSizeText({ width, height }) {
  return JSON.stringify({ width: Math.round(width), height: Math.round(height) });
}
