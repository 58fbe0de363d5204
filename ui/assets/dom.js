// Small helpers the views share: events, classes and texts set only when they
// change, and colours set through the style object (the page's policy refuses
// style attributes in markup).

import { colorFor } from './palette.js';

// The element an event happened on (a text node's parent for a text node).
export function eventElement(event) {
  return event.target instanceof Element ? event.target : event.target?.parentElement ?? null;
}

export function toggleClass(element, name, on) {
  if (element.classList.contains(name) !== on) element.classList.toggle(name, on);
}

export function setAttribute(element, name, value) {
  if (element.getAttribute(name) !== value) element.setAttribute(name, value);
}

export function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

// A card, or an editor field, in a memo colour; gives the palette entry.
export function paintAccent(element, colorId) {
  const color = colorFor(colorId);
  element.style.setProperty('--memo-accent', color.accent);
  return color;
}

export function paintCard(card, colorId) {
  const color = paintAccent(card, colorId);
  card.style.setProperty('--memo-surface', color.surface);
}

// Every colour swatch inside `root` in its palette colour.
export function paintSwatches(root) {
  for (const swatch of root.querySelectorAll('.color-swatch')) {
    swatch.style.setProperty('--swatch-color', colorFor(swatch.dataset.color).accent);
  }
}
