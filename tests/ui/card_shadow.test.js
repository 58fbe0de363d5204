// The cards' resting shadow is an image blurred once (ui/tools/card_shadow.js):
// it must stay the image its maker draws, and the board must look as it does
// with the shadow the image stands for, drawn by the browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import zlib from 'node:zlib';
import { openBoard, memoList } from './harness.js';
import { SLICE, cardShadowFile, cardShadowPixels } from '../../ui/tools/card_shadow.js';

// The pixels of an 8-bit RGBA PNG written with unfiltered rows, as the maker writes it.
function readPng(bytes) {
  let at = 8;
  let width = 0;
  let height = 0;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('ascii', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepEqual([...body.subarray(8, 10)], [8, 6], 'an 8-bit RGBA image');
    } else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const rows = zlib.inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    const start = y * (width * 4 + 1);
    assert.equal(rows[start], 0, `row ${y} is unfiltered`);
    rows.copy(pixels, y * width * 4, start + 1, start + 1 + width * 4);
  }
  return { width, height, pixels };
}

test('the shadow image is the one its maker draws, cut as the style sheet cuts it', () => {
  const shipped = readPng(fs.readFileSync(cardShadowFile));
  const drawn = cardShadowPixels();
  assert.equal(shipped.width, drawn.width);
  assert.equal(shipped.height, drawn.height);
  assert.ok(shipped.pixels.equals(drawn.pixels), 'run "node ui/tools/card_shadow.js" to draw it anew');
  const css = fs.readFileSync(new URL('../../ui/assets/app.css', import.meta.url), 'utf8');
  assert.match(css, new RegExp(`url\\("card-shadow\\.png"\\) ${SLICE} / ${SLICE}px /`));
});

test('cards with the shadow image look as they do with the shadow drawn by the browser', async (t) => {
  const memos = memoList([
    { title: '짧은 메모', content: '한 줄', color: 'sky', pinned: true },
    { title: '두 줄 메모', content: '첫째 줄\n둘째 줄', color: 'amber' },
    { title: '아주 긴 제목을 가진 메모가 카드 안에서 어떻게 줄바꿈되는지 보여 주는 예시', content: '내용', color: 'rose' },
    { title: '', content: '제목 없는 메모', color: 'emerald' },
    { title: '다섯째', content: '1\n2\n3', color: 'ink' },
    { title: '여섯째', content: '가나다', color: 'lime' },
  ]);
  const { page } = await openBoard(t, { memos, viewport: { width: 1200, height: 860 } });
  await page.mouse.move(1199, 0);
  const shadows = () =>
    page.evaluate(() => {
      const card = document.querySelector('.memo-card');
      return { shadow: getComputedStyle(card).boxShadow, image: getComputedStyle(card, '::before').borderImageSource };
    });
  assert.match((await shadows()).image, /card-shadow\.png/);
  // The style sheet's image loads on its own; the board is taken once it has.
  await page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = resolve;
        image.onerror = () => reject(new Error('assets/card-shadow.png does not load'));
        image.src = 'assets/card-shadow.png';
      }),
  );
  const board = page.locator('.memo-board');
  const withImage = await board.screenshot();
  // The same board with the shadow the image stands for, drawn by the browser.
  await page.evaluate(() => {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync(
      '.memo-card { box-shadow: 0 18px 44px #94a3b826 !important; transition: none !important; }' +
        '.memo-card::before { display: none; }',
    );
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  });
  assert.match((await shadows()).shadow, /rgba\(148, 163, 184, 0\.15\)/);
  const drawnByBrowser = await board.screenshot();

  // Compared where a canvas can read both: a blank page, free of the board's policy.
  const blank = await page.context().newPage();
  const { worst, apart, values } = await blank.evaluate(async (urls) => {
    const load = (src) =>
      new Promise((resolve, reject) => {
        const image = new Image();
        image.onload = () => resolve(image);
        image.onerror = reject;
        image.src = src;
      });
    const pixels = (image) => {
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return context.getImageData(0, 0, image.width, image.height).data;
    };
    const [a, b] = (await Promise.all(urls.map(load))).map(pixels);
    let most = 0;
    let over = 0;
    for (let i = 0; i < a.length; i++) {
      const difference = Math.abs(a[i] - b[i]);
      most = Math.max(most, difference);
      if (difference > 1) over++;
    }
    return { worst: most, apart: over, values: a.length };
  }, [withImage, drawnByBrowser].map((png) => `data:image/png;base64,${png.toString('base64')}`));
  await blank.close();
  // The browser's own blur is not exactly a Gaussian: the two differ by a few
  // levels here and there. A shadow 4px out of place, or a tenth too dark,
  // differs in several times as many values, or by far more.
  assert.ok(worst <= 4, `the boards differ by up to ${worst} levels in a colour`);
  assert.ok(apart <= values / 250, `${apart} of ${values} colour values differ by more than one level`);
});
