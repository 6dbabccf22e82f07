// The page's look: every picture is shown at a whole number of device pixels
// to each of its pixels, at every zoom and pixel ratio; the zoom fits the
// window by default; every C64 character of the rows and the palette is a
// glyph the core drew, the same pixels as the listing's, never a character
// of a system font, and marks stand apart from the characters.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const { PNG } = require("pngjs");
const b = require("./browser");

const demoDisk = path.join(b.root, "examples", "demo.d64");

// What the page shows at its size: each canvas's and glyph's device pixels
// to its own, and every text outside the marks among the C64 characters.
async function measure(page) {
  return page.evaluate(() => {
    const ratio = window.devicePixelRatio;
    const canvases = ["screen", "screen-other"].map((id) => {
      const canvas = document.getElementById(id);
      const box = canvas.getBoundingClientRect();
      return { id, x: box.width * ratio / canvas.width, y: box.height * ratio / canvas.height,
        rendering: getComputedStyle(canvas).imageRendering, right: box.right };
    });
    const glyphs = Array.from(document.querySelectorAll(".g")).map((glyph) => {
      const box = glyph.getBoundingClientRect();
      const style = getComputedStyle(glyph);
      return { x: box.width * ratio / 8, y: box.height * ratio / 8,
        sheet: parseFloat(style.backgroundSize) * ratio / 128, rendering: style.imageRendering };
    });
    // Text of the rows and the palette that is no mark: nothing there is a
    // character drawn by a font.
    const texts = [];
    for (const root of document.querySelectorAll(
      "#rows .row-text, #glyphs, #reversed, #controls, #header-glyphs, #id-glyphs")) {
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (node.textContent.trim() !== "" && !node.parentElement.closest(".mark")) {
          texts.push(node.textContent);
        }
      }
    }
    return { canvases, glyphs, texts, client: document.documentElement.clientWidth,
      zoom: Number(document.getElementById("screen").dataset.zoom) };
  });
}

function assertWhole(value, what) {
  assert.ok(value >= 1 && Math.abs(value - Math.round(value)) < 1e-6, `${what}: ${value}`);
}

test.describe("the page's look", () => {
  let browser;
  test.before(async () => { browser = await b.launchBrowser(); });
  test.after(async () => { if (browser) await browser.close(); });

  for (const ratio of [1, 1.5, 2]) {
    test(`at ${ratio} device pixels to the CSS pixel, every picture stands on whole pixels`, async () => {
      const page = await browser.newPage({ viewport: { width: 1280, height: 800 },
        deviceScaleFactor: ratio });
      await page.goto(b.fileUrl());
      await page.waitForFunction(() => window.namequiltPage && namequiltPage.ready);
      await b.chooseFile(page, demoDisk);
      await page.locator("#rows .row").nth(1).locator(".row-text").focus();
      await page.keyboard.press("Enter");
      await page.keyboard.type("A{rvs on}B{$0d}C");
      for (const zoom of ["0", "1", "2", "3", "4", "5", "6", "8"]) {
        await page.selectOption("#zoom", zoom);
        // The view below is drawn after the frame that shows the first.
        await page.waitForFunction(() => !otherPending);
        const shown = await measure(page);
        for (const canvas of shown.canvases) {
          assertWhole(canvas.x, `${canvas.id} across, zoom ${zoom}`);
          assert.equal(canvas.x, canvas.y, `${canvas.id}: square pixels`);
          assert.equal(canvas.rendering, "pixelated");
          if (zoom !== "0") assert.equal(canvas.x, Number(zoom), `${canvas.id} at zoom ${zoom}`);
        }
        if (zoom === "0") {
          // Fits: the largest whole zoom that stands in the window.
          assert.ok(shown.canvases[0].right <= shown.client, JSON.stringify(shown.canvases[0]));
          assert.ok(shown.zoom >= 1);
        }
        assert.ok(shown.glyphs.length > 150, `${shown.glyphs.length} glyphs`);
        for (const glyph of shown.glyphs) {
          assertWhole(glyph.x, "a glyph across");
          assert.equal(glyph.x, glyph.y);
          assert.equal(glyph.sheet, glyph.x, "the glyph sheet at the glyph's scale");
          assert.equal(glyph.rendering, "pixelated");
        }
        assert.deepEqual(shown.texts, [], "no C64 character in a system font");
      }
      // The marks stand apart: {rvs on} and {$0d} as marks, between glyphs.
      const pieces = await page.locator("#rows .row").nth(2).locator(".row-text > *").evaluateAll(
        (nodes) => nodes.map((node) => node.className.split(" ")[0] + ":" + node.textContent));
      assert.deepEqual(pieces, ["g:", "mark:{rvs on}", "g:", "mark:{$0d}", "g:", "end:"]);
      assert.deepEqual(page.errors || [], []);
      await page.close();
    });
  }

  test("the fit follows the window: a wider window shows the listing larger", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    const zooms = [];
    for (const width of [900, 1280, 1600, 2400]) {
      await page.setViewportSize({ width, height: 900 });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
      await page.waitForFunction(() => !otherPending);
      const shown = await measure(page);
      assert.ok(shown.canvases[0].right <= shown.client, `${width}: ${JSON.stringify(shown.canvases[0])}`);
      zooms.push(shown.zoom);
    }
    assert.ok(zooms[3] > zooms[0], JSON.stringify(zooms));
    assert.deepEqual(zooms, zooms.slice().sort((x, y) => x - y), JSON.stringify(zooms));
    await page.close();
  });

  test("a row's glyphs are the listing's pixels: the core's pictures, not a font", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await page.click("#add-row");
    const typed = "A♥Z{rvs on}";
    await page.keyboard.type("A");
    await page.locator("#glyphs .glyph[data-text='♥']").click();
    await page.keyboard.type("Z");
    await page.locator("#controls .control", { hasText: "{rvs on}" }).click();
    assert.equal(await page.evaluate(() => namequiltPage.edit.rows[0].text), typed);
    await page.selectOption("#zoom", "2");
    await page.evaluate(() => document.activeElement.blur());
    // The rows stand on whole pixels from the frame after a change.
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
    const listed = await page.evaluate(() => namequiltPage.views[0]);
    // Boxes in the page's own coordinates, as a full-page screenshot takes them.
    const scroll = await page.evaluate(() => ({ x: window.scrollX, y: window.scrollY }));
    const onPage = (box) => ({ x: box.x + scroll.x, y: box.y + scroll.y, width: box.width,
      height: box.height });
    // The row is the listing's second line, 0    "A♥Z<reverse R>" DEL: the
    // name's first character stands in column 6.
    const canvas = onPage(await page.locator("#screen").boundingBox());
    const cellOf = (column) => ({ x: canvas.x + listed.picture.text_left + column * listed.picture.cell,
      y: canvas.y + listed.picture.text_top + listed.picture.cell, width: 16, height: 16 });
    const glyphs = page.locator("#rows .row").nth(0).locator(".row-text .g");
    assert.equal(await glyphs.count(), 3);
    for (const [k, column] of [[0, 6], [1, 7], [2, 8]]) {
      const box = onPage(await glyphs.nth(k).boundingBox());
      assert.ok(Number.isInteger(box.x) && Number.isInteger(box.y), JSON.stringify(box));
      const got = PNG.sync.read(await page.screenshot({ fullPage: true, clip: box })).data;
      const want = PNG.sync.read(await page.screenshot({ fullPage: true, clip: cellOf(column) })).data;
      assert.ok(Buffer.compare(got, want) === 0, `glyph ${k} is the listing's column ${column}`);
    }
    // The palette's heart is the same picture.
    const heart = onPage(await page.locator("#glyphs .glyph[data-text='♥'] .g").boundingBox());
    const want = PNG.sync.read(await page.screenshot({ fullPage: true, clip: cellOf(7) })).data;
    assert.ok(Buffer.compare(PNG.sync.read(await page.screenshot({ fullPage: true, clip: heart })).data, want) === 0);
    await page.close();
  });
});
