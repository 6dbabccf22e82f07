// The page's memory: a file too big for the page is refused by its size
// before it is read, memory the core cannot give is refused rather than
// written at address 0, and the rows being edited survive every refusal.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const b = require("./browser");

const demoDisk = path.join(b.root, "examples", "demo.d64");

// A file of `size` bytes that takes no room: a hole, which the browser
// refuses by its size without reading it.
function sparseFile(file, size) {
  const descriptor = fs.openSync(file, "w");
  fs.ftruncateSync(descriptor, size);
  fs.closeSync(descriptor);
  return file;
}

async function rowsOf(page) {
  return page.evaluate(() => namequiltPage.edit.rows.map((row) => row.line || row.text));
}

async function typeRows(page, texts) {
  await page.click("#add-row");
  for (let i = 0; i < texts.length; ++i) {
    if (i > 0) await page.keyboard.press("Enter");
    await page.keyboard.type(texts[i]);
  }
}

test.describe("the page's memory", () => {
  let browser, scratch;
  test.before(async () => {
    browser = await b.launchBrowser();
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-memory-"));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test("files too big for the page are refused by their size, and the rows stay", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await typeRows(page, ["KEPT", "ALSO KEPT"]);
    const before = await page.evaluate(() => namequiltPage.views[0].text);
    const limit = 64 * 1024 * 1024;
    for (const size of [1.9e9, limit + 1, 2.6e9, 1.88e9]) {
      const file = sparseFile(path.join(scratch, `big-${size}.bin`), size);
      await b.chooseFile(page, file);
      const failure = await page.evaluate(() => namequiltPage.failure);
      assert.equal(failure.text, `big-${size}.bin: ${size} bytes is more than the page opens: ` +
        `at most ${limit} bytes (64 MiB)\n`);
      assert.equal(await page.locator("#refusal .refusal-text").textContent(), failure.text);
      assert.deepEqual(await rowsOf(page), ["KEPT", "ALSO KEPT"], `after ${size} bytes`);
      assert.equal(await page.evaluate(() => namequiltPage.views[0].text), before);
      assert.equal(await page.locator("#editor").isVisible(), true);
      fs.rmSync(file);
    }
    // A D81 between them, and after: the page goes on opening files.
    const art = path.join(scratch, "d81.txt");
    fs.writeFileSync(art, "ON A D81\n");
    const d81 = path.join(scratch, "opened.d81");
    b.tool("namequilt-compose", ["--blank=d81", "--format", "typed", art, d81]);
    await b.chooseFile(page, d81);
    assert.equal(await page.evaluate(() => namequiltPage.failure), null);
    assert.equal(await page.evaluate(() => namequiltPage.views[0].text),
      b.tool("namequilt-list", ["--plain", d81]));
    // The file at the limit itself is read (and refused as art for what it holds).
    await b.chooseFile(page, sparseFile(path.join(scratch, "at-limit.bin"), limit));
    const failure = await page.evaluate(() => namequiltPage.failure);
    assert.ok(!failure.text.includes("more than the page opens"), failure.text);
    assert.equal(await page.evaluate(() => namequiltPage.views[0].text),
      b.tool("namequilt-list", ["--plain", d81]));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("memory the core cannot give is refused, nothing is written at address 0, and the rows stay",
    async () => {
      const page = await b.openPage(browser, b.fileUrl());
      await typeRows(page, ["STILL HERE"]);
      const before = await page.evaluate(() => namequiltPage.views[0].text);
      // The core's allocator out of room for anything as big as a disk.
      await page.evaluate(() => {
        window.realMalloc = Module._malloc;
        Module._malloc = (size) => (size >= 1000 ? 0 : window.realMalloc(size));
        window.lowBytes = Array.from(Module.HEAPU8.subarray(0, 1024));
      });
      await b.dropFile(page, "demo.d64", fs.readFileSync(demoDisk));
      const failure = await page.evaluate(() => namequiltPage.failure);
      assert.equal(failure.text, "Out of memory: the page could not take 174848 bytes more\n");
      assert.equal(await page.locator("#refusal h2").textContent(), "demo.d64");
      assert.equal(await page.evaluate(() =>
        Array.from(Module.HEAPU8.subarray(0, 1024)).every((byte, i) => byte === window.lowBytes[i])),
      true, "the core's memory below its data (address 0 to 1023) is as it was");
      assert.deepEqual(await rowsOf(page), ["STILL HERE"]);
      assert.equal(await page.evaluate(() => namequiltPage.views[0].text), before);

      // Typing on: the request too is refused, and said beside the rows.
      await page.evaluate(() => {
        Module._malloc = (size) => (size >= 10 ? 0 : window.realMalloc(size));
      });
      await page.keyboard.type("!");
      const composed = await page.evaluate(() => namequiltPage.composed);
      assert.match(composed.failure.text, /^Out of memory: the page could not take \d+ bytes more\n$/);
      assert.equal(await page.locator("#edit-failure").textContent(), composed.failure.text);

      // With the memory back, the same file opens.
      await page.evaluate(() => { Module._malloc = window.realMalloc; });
      await b.dropFile(page, "demo.d64", fs.readFileSync(demoDisk));
      assert.equal(await page.evaluate(() => namequiltPage.failure), null);
      assert.equal(await page.evaluate(() => namequiltPage.views[0].text),
        b.tool("namequilt-list", ["--plain", demoDisk]));
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test("a file the core refuses leaves the disk being edited as it was", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, demoDisk);
    await page.locator("#rows .row").nth(1).locator(".row-text").focus();
    await page.keyboard.press("Enter");
    await page.keyboard.type("MINE");
    await b.dropFile(page, "noise.bin", Buffer.from([0, 1, 2, 0xff, 0xfe]));
    assert.ok((await page.evaluate(() => namequiltPage.failure)).text.length > 0);
    assert.deepEqual(await rowsOf(page), ["{file DEMO}", "{file README}", "MINE"]);
    // The next change is composed onto the disk opened before, as ever.
    await page.locator("#rows .row").nth(2).locator(".row-text").focus();
    await page.keyboard.press("End");
    await page.keyboard.type("!");
    const shown = await page.evaluate(() => ({ art: namequiltPage.composed.art,
      text: namequiltPage.views[0].text, name: namequiltPage.opened.name }));
    assert.equal(shown.name, "demo.d64");
    const art = path.join(scratch, "kept.txt");
    fs.writeFileSync(art, shown.art);
    const disk = path.join(scratch, "kept.d64");
    b.tool("namequilt-compose", ["--format", "typed", art, demoDisk, disk]);
    assert.equal(shown.text, b.tool("namequilt-list", ["--plain", disk]));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
  test("a directory of tens of thousands of entries is refused at once, saying why", async () => {
    // A D81 whose directory continues off its track: 20,000 entries.
    const art = path.join(scratch, "huge.txt");
    fs.writeFileSync(art, Array.from({ length: 20000 }, (_, i) => `ROW ${i}`).join("\n") + "\n");
    const huge = path.join(scratch, "huge.d81");
    require("node:child_process").execFileSync(path.join(b.toolsDir, "namequilt-compose"),
      ["--blank=d81", "--extend", "--format", "typed", art, huge], { stdio: "ignore" });
    assert.equal(b.tool("namequilt-list", ["--plain", huge]).split("\n").length, 20003);
    const page = await b.openPage(browser, b.fileUrl());
    await typeRows(page, ["STAYS"]);
    await b.chooseFile(page, huge);
    const failure = await page.evaluate(() => namequiltPage.failure);
    assert.equal(failure.text, "huge.d81: the directory lists 20000 entries, more than the page " +
      "edits (at most 1000); namequilt-list lists it and namequilt-compose writes it\n");
    assert.deepEqual(await rowsOf(page), ["STAYS"]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
