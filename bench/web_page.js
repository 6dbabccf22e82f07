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
      // A keystroke in the last row, through the row's own input handler:
      // the art composed again, both views listed and drawn.
      const rowInput = document.querySelectorAll("#rows .row-text")[143];
      rowInput.value = rowInput.value.slice(0, -1) + (i % 2 ? "*" : "+");
      start = performance.now();
      rowInput.dispatchEvent(new Event("input", { bubbles: true }));
      key.push(performance.now() - start);
      if (namequiltPage.composed.failure) throw new Error(namequiltPage.composed.failure.text);
      await frame();
    }
    return { frame: median(intervals), open: median(open), view: median(view), set: median(set),
      key: median(key), editorRows: namequiltPage.edit.rows.length, rows: namequiltPage.views[0].rows };
  }, { bytes, repetitions: kRepetitions });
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
  const met = [result.open, result.view, result.set, result.key].every((ms) => ms <= result.frame);
  console.log(`all targets met: ${met ? "yes" : "no"}`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
