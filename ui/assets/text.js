// Texts the board shows: preview lines, the count, dates, error texts.

// The first two non-blank lines of a content, each trimmed.
export function previewLines(content) {
  return String(content ?? '')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .slice(0, 2);
}

// The status bar's count: a hint on an empty board, else the number of memos shown.
export function countText(memoCount, visibleCount) {
  if (memoCount === 0) return '메모가 없습니다. + 버튼으로 첫 메모를 만들어 보세요.';
  return `전체 메모 ${visibleCount}개`;
}

// The conflict bar's text for one copy a sync tool left beside the store file
// ({file, only_in_copy, different}, or {file, error} when it does not read),
// with how many more copies wait after it.
export function conflictCopyText(copy, waiting = 0) {
  const more = waiting > 0 ? ` 이 밖에도 사본 ${waiting}개가 더 있습니다.` : '';
  if (copy.error !== undefined) {
    return `다른 기기에서 저장된 사본을 읽을 수 없습니다: ${copy.file} — ${copy.error}${more}`;
  }
  const only = Number(copy.only_in_copy) || 0;
  const different = Number(copy.different) || 0;
  return `다른 기기에서 저장된 사본이 있습니다: ${copy.file} — 이 사본에만 있는 메모 ${only}개, 양쪽에서 내용이 다른 메모 ${different}개.${more}`;
}

// A stored date-time in the local time zone, written the way ko-KR writes a short
// month, the day and a two-digit 12-hour time: "3월 11일 오후 03:05". The text is
// put together here rather than by Intl because engines' locale data differ in
// the day period (one writes "PM" for ko-KR). An unreadable date gives "".
export function formatDate(text) {
  // Date parsing stops at milliseconds; the store writes up to nine fraction digits.
  const iso = String(text ?? '').replace(/(\.\d{3})\d+/, '$1');
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return '';
  const hours = date.getHours();
  const twoDigits = (n) => String(n).padStart(2, '0');
  return (
    `${date.getMonth() + 1}월 ${date.getDate()}일 ${hours < 12 ? '오전' : '오후'} ` +
    `${twoDigits(hours % 12 || 12)}:${twoDigits(date.getMinutes())}`
  );
}

// The text shown for a failed command's error value.
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return '알 수 없는 오류';
}
