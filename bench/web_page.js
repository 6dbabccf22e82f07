#!/usr/bin/env node
// The page's speed against the browser's own frame interval, measured in the
// same run (requestAnimationFrame, in Debian's chromium, headless): opening a
// 144-row disk until both views are drawn, and redrawing after switching the
// view or the set, and a keystroke in the editor on a row of 144 until both
// views are listed and drawn again. Each is the median of its repetitions, as a ratio to the
// median frame interval; the target is at most 1 (within one frame).
//   node bench/web_page.js [page dir] [tools dir]
// The page from web/build, the tools from the build dir (namequilt-compose
// makes the disk); web/node_modules from `npm ci` in web/.
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");

const root = path.resolve(__dirname, "..");
process.env.NAMEQUILT_PAGE_DIR = path.resolve(process.argv[2] || path.join(root, "build-web", "page"));
process.env.NAMEQUILT_TOOLS_DIR = path.resolve(process.argv[3] || path.join(root, "build"));
const b = require("../web/tests/browser");

const kRepetitions = 15;

async function main() {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-web-bench-"));
  const art = path.join(scratch, "rows.txt");
  const disk = path.join(scratch, "rows.d64");
  let lines = "";
  for (let row = 0; row < 144; ++row) lines += `ROW ${String(row).padStart(3, "0")}`.padEnd(16, "*") + "\n";
  fs.writeFileSync(art, lines);
  execFileSync(path.join(b.toolsDir, "namequilt-compose"), ["--blank", art, disk]);
  const bytes = Array.from(fs.readFileSync(disk));

  // A full D81: 296 rows of art; and one whose directory continues off its
  // track (--extend), 20,000 entries.
  const d81s = {};
  for (const [name, rows, extra] of [["full", 296, []], ["huge", 20000, ["--extend"]]]) {
    const text = path.join(scratch, `${name}.txt`);
    let typed = "";
    for (let row = 0; row < rows; ++row) typed += `ROW ${String(row).padStart(5, "0")}`.padEnd(16, "*") + "\n";
    fs.writeFileSync(text, typed);
    const image = path.join(scratch, `${name}.d81`);
    execFileSync(path.join(b.toolsDir, "namequilt-compose"), ["--blank=d81", ...extra, text, image],
      { stdio: ["ignore", "ignore", "ignore"] });
    d81s[name] = Array.from(fs.readFileSync(image));
  }

  const browser = await b.launchBrowser();
  const page = await b.openPage(browser, b.fileUrl());
  const result = await page.evaluate(async ({ bytes, repetitions }) => {
    const median = (values) => values.slice().sort((x, y) => x - y)[Math.floor(values.length / 2)];
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const stamps = [];
    for (let i = 0; i < 61; ++i) stamps.push(await frame());
    const intervals = stamps.slice(1).map((stamp, i) => stamp - stamps[i]);
    const data = new Uint8Array(bytes);
    const open = [], view = [], set = [], key = [];
    for (let i = 0; i < repetitions; ++i) {
      document.querySelector("input[name=view][value='0']").checked = true;
      document.querySelector("input[name=set][value='0']").checked = true;
      namequiltPage.view = 0;
      await frame();
      let start = performance.now();
      openFile(data, "rows.d64");   // lists both views, draws the whole listing
      namequiltPage.view = 1;
      draw();                       // and the machine's screen
      open.push(performance.now() - start);
      await frame();
      const viewInput = document.querySelector("input[name=view][value='0']");
      start = performance.now();
      viewInput.click();            // back to the whole listing, through the page's own handler
      view.push(performance.now() - start);
      await frame();
      const setInput = document.querySelector("input[name=set][value='1']");
      start = performance.now();
      setInput.click();             // the lower/upper case set: both views listed again, one drawn
      set.push(performance.now() - start);
      await frame();
      // A keystroke in the last row, through the row's own key handler: the
      // art composed again, the view shown listed and drawn.
      const row = document.querySelectorAll("#rows .row-text")[143];
      row.focus();
      namequiltPage.cursor = { row: 143, at: 15, escape: false };
      start = performance.now();
      row.dispatchEvent(new KeyboardEvent("keydown", { key: i % 2 ? "*" : "+", bubbles: true,
        cancelable: true }));
      key.push(performance.now() - start);
      if (namequiltPage.composed.failure) throw new Error(namequiltPage.composed.failure.text);
      await frame();
    }
    return { frame: median(intervals), open: median(open), view: median(view), set: median(set),
      key: median(key), editorRows: namequiltPage.edit.rows.length, rows: namequiltPage.views[0].rows };
  }, { bytes, repetitions: kRepetitions });
  // The full D81: opening until both views are drawn, a keystroke on its
  // last row (through the row's own key handler) and a cell painted on the
  // listing (through the canvas's own mouse handler), each until the view
  // shown is listed and drawn again; the other view follows after the frame.
  const full = await page.evaluate(async ({ bytes, repetitions }) => {
    const median = (values) => values.slice().sort((x, y) => x - y)[Math.floor(values.length / 2)];
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const data = new Uint8Array(bytes);
    const open = [], key = [], paint = [];
    for (let i = 0; i < repetitions; ++i) {
      document.querySelector("input[name=set][value='0']").click();
      namequiltPage.view = 0;
      await frame();
      let start = performance.now();
      openFile(data, "full.d81");
      drawCanvas("screen-other", 1);  // both views, as the open above
      open.push(performance.now() - start);
      await frame();
      const last = namequiltPage.edit.rows.length - 1;
      const row = document.querySelectorAll("#rows .row-text")[last];
      row.focus();
      namequiltPage.cursor = { row: last, at: 3, escape: false };
      start = performance.now();
      row.dispatchEvent(new KeyboardEvent("keydown", { key: i % 2 ? "X" : "Y", bubbles: true, cancelable: true }));
      key.push(performance.now() - start);
      if (namequiltPage.composed.failure) throw new Error(namequiltPage.composed.failure.text);
      await frame();
      // The brush on the sixth byte of the last row, in column 11 of the whole listing.
      namequiltPage.painting = true;
      namequiltPage.brush = i % 2 ? "A" : "B";
      const canvas = document.getElementById("screen");
      const box = canvas.getBoundingClientRect();
      const listed = namequiltPage.views[0];
      const scale = namequiltPage.pictures[0].scale;
      const unit = box.width / canvas.width;
      const at = { clientX: box.left + (listed.picture.text_left / scale + 11 * 8 + 4) * unit,
        clientY: box.top + (listed.picture.text_top / scale + (last + 1) * 8 + 4) * unit, button: 0,
        bubbles: true, cancelable: true };
      start = performance.now();
      canvas.dispatchEvent(new MouseEvent("mousedown", at));
      paint.push(performance.now() - start);
      document.dispatchEvent(new MouseEvent("mouseup", { bubbles: true }));
      namequiltPage.painting = false;
      if (namequiltPage.edit.rows[last].text[5] !== (i % 2 ? "A" : "B")) {
        throw new Error("the cell was not painted: " + namequiltPage.edit.rows[last].text);
      }
      await frame();
    }
    return { open: median(open), key: median(key), paint: median(paint),
      rows: namequiltPage.edit.rows.length };
  }, { bytes: d81s.full, repetitions: kRepetitions });

  // The D81 whose directory continues off its track, opened once.
  const huge = await page.evaluate(async ({ bytes }) => {
    const data = new Uint8Array(bytes);
    const start = performance.now();
    openFile(data, "huge.d81");
    drawCanvas("screen-other", 1);
    return { open: performance.now() - start,
      rows: namequiltPage.failure ? 20000 : namequiltPage.edit.rows.length,
      failure: namequiltPage.failure && namequiltPage.failure.text };
  }, { bytes: d81s.huge });
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });

  const ratio = (ms) => (ms / result.frame).toFixed(2);
  console.log(`Frame interval (requestAnimationFrame, median of 60): ${result.frame.toFixed(2)} ms`);
  console.log(`A disk of 144 entries (${result.rows} rows in the whole listing), median of ${kRepetitions}:`);
  console.log("| what | ms | ratio to the frame interval | target |");
  console.log("|---|---|---|---|");
  console.log(`| open until both views are drawn | ${result.open.toFixed(2)} | ${ratio(result.open)} | at most 1 |`);
  console.log(`| redraw after switching the view | ${result.view.toFixed(2)} | ${ratio(result.view)} | at most 1 |`);
  console.log(`| redraw after switching the set | ${result.set.toFixed(2)} | ${ratio(result.set)} | at most 1 |`);
  console.log(`| a keystroke in the editor (${result.editorRows} rows) until both views are drawn | ${result.key.toFixed(2)} | ${ratio(result.key)} | at most 1 |`);
  console.log(`A full D81 (${full.rows} rows), median of ${kRepetitions}:`);
  console.log("| what | ms | ratio to the frame interval | target |");
  console.log("|---|---|---|---|");
  console.log(`| open until both views are drawn | ${full.open.toFixed(2)} | ${ratio(full.open)} | at most 2 |`);
  console.log(`| a keystroke on the last row until the view is drawn | ${full.key.toFixed(2)} | ${ratio(full.key)} | at most 1 |`);
  console.log(`| a cell painted on the listing until the view is drawn | ${full.paint.toFixed(2)} | ${ratio(full.paint)} | at most 1 |`);
  console.log(`A D81 whose directory continues off its track (${huge.rows} rows${huge.failure ? ", refused: " + huge.failure.trim() : ""}), once:`);
  console.log(`| open until both views are drawn | ${huge.open.toFixed(2)} | ${ratio(huge.open)} | a few |`);
  const met = [result.open, result.view, result.set, result.key, full.key, full.paint]
    .every((ms) => ms <= result.frame) && full.open <= 2 * result.frame;
  console.log(`all targets met: ${met ? "yes" : "no"}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
