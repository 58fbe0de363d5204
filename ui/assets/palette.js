// The ten memo colours, in the order their swatches stand.

export const PALETTE = [
  { id: 'amber', label: '호박', accent: '#f59e0b', surface: '#fff7ed' },
  { id: 'gold', label: '골드', accent: '#eab308', surface: '#fefce8' },
  { id: 'sky', label: '하늘', accent: '#0ea5e9', surface: '#eff6ff' },
  { id: 'emerald', label: '에메랄드', accent: '#10b981', surface: '#ecfdf5' },
  { id: 'violet', label: '바이올렛', accent: '#8b5cf6', surface: '#f5f3ff' },
  { id: 'rose', label: '로즈', accent: '#f43f5e', surface: '#fff1f2' },
  { id: 'orange', label: '오렌지', accent: '#f97316', surface: '#fff7ed' },
  { id: 'lime', label: '라임', accent: '#84cc16', surface: '#f7fee7' },
  { id: 'slate', label: '슬레이트', accent: '#475569', surface: '#f8fafc' },
  { id: 'ink', label: '잉크', accent: '#1e293b', surface: '#f1f5f9' },
];
export const DEFAULT_COLOR = 'amber';

const PALETTE_BY_ID = new Map(PALETTE.map((entry) => [entry.id, entry]));

// The palette entry of a colour id; amber for an id outside the palette.
export function colorFor(id) {
  return PALETTE_BY_ID.get(id) ?? PALETTE[0];
}
