// The page as an editor, driven from the keyboard and the mouse as a user
// drives it: rows typed, files moved, settings set, undone and redone; both
// views are namequilt-list's listing of the disk the edit makes, and what the
// page saves is what namequilt-compose makes from the saved art, byte for byte.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { PNG } = require("pngjs");
const b = require("./browser");

const demoDisk = path.join(b.root, "examples", "demo.d64");

// Saves by a click on the button, as the browser downloads it.
async function save(page, button, scratch) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  const file = path.join(scratch, download.suggestedFilename());
  await download.saveAs(file);
  return file;
}

async function state(page) {
  return page.evaluate(() => ({
    rows: namequiltPage.edit.rows,
    composed: namequiltPage.composed,
    texts: [namequiltPage.views[0].text, namequiltPage.views[1].text],
  }));
}

// Both views are namequilt-list's listing of `disk`.
function assertListed(shown, disk, label) {
  assert.equal(shown.texts[0], b.tool("namequilt-list", ["--plain", disk]), label + ": whole listing");
  assert.equal(shown.texts[1], b.tool("namequilt-list", ["--plain", "--screen", disk]),
    label + ": the machine's screen");
}

function rowText(page, index) {
  return page.locator("#rows .row").nth(index).locator(".row-text");
}

test.describe("the editor", () => {
  let browser, scratch;
  test.before(async () => {
    browser = await b.launchBrowser();
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-editor-"));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test("type a row, move a file, set a row's type, undo, save: namequilt-compose writes the same disk",
    async () => {
      const page = await b.openPage(browser, b.fileUrl());
      await b.chooseFile(page, demoDisk);
      let shown = await state(page);
      assert.deepEqual(shown.rows.map((row) => row.line), ["{file DEMO}", "{file README}"]);

      // A new row below the last, typed from the keyboard.
      await rowText(page, 1).focus();
      await page.keyboard.press("Enter");
      await page.keyboard.type("HELLO {rvs on}X");
      shown = await state(page);
      assert.equal(shown.rows[2].text, "HELLO {rvs on}X");
      assert.equal(shown.composed.failure, undefined);
      assert.ok(shown.texts[0].includes('"HELLO'), shown.texts[0]);

      // The file DEMO moved below README, from the keyboard.
      await rowText(page, 0).focus();
      await page.keyboard.press("Alt+ArrowDown");
      shown = await state(page);
      assert.deepEqual(shown.rows.map((row) => row.line || row.text),
        ["{file README}", "{file DEMO}", "HELLO {rvs on}X"]);
      assert.ok(shown.texts[0].indexOf('"README"') < shown.texts[0].indexOf('"DEMO"'), shown.texts[0]);

      // The row's type and settings; then PRG undone back to SEQ, redone, undone.
      // The settings box sets the row last focused; Alt+S goes there from the row.
      await rowText(page, 2).focus();
      await page.keyboard.press("Alt+s");
      assert.equal(await page.evaluate(() => document.activeElement.id), "row-type");
      assert.equal(await page.locator("#settings-row").textContent(), "3");
      await page.selectOption("#row-type", "SEQ");
      await page.fill("#row-blocks", "7");
      await page.press("#row-blocks", "Tab");
      await page.check("#row-locked");
      await page.selectOption("#row-type", "PRG");
      assert.equal(await page.locator("#rows .row").nth(2).locator(".row-summary").textContent(),
        "PRG, 7 blocks, locked");
      assert.match((await state(page)).texts[0], /^7 +"HELLO .*PRG<$/m);
      await page.keyboard.press("Control+z");
      shown = await state(page);
      assert.equal(shown.rows[2].type, "SEQ");
      assert.match(shown.texts[0], /^7 +"HELLO .*SEQ<$/m);
      await page.keyboard.press("Control+y");
      assert.equal((await state(page)).rows[2].type, "PRG");
      await page.click("#undo");
      shown = await state(page);
      assert.equal(shown.rows[2].type, "SEQ");
      assert.equal(await page.inputValue("#row-type"), "SEQ");
      await page.press("#row-type", "Escape");
      assert.equal(await page.evaluate(() => document.activeElement.value), "HELLO {rvs on}X");

      // Header and ID, typed.
      await page.fill("#header-text", "MY DISK");
      await page.fill("#id-text", "AB");
      shown = await state(page);
      assert.match(shown.texts[0], /^0 "MY DISK +" AB/m);

      const disk = await save(page, "#save-disk", scratch);
      const art = await save(page, "#save-art", scratch);
      const png = await save(page, "#save-png", scratch);
      assert.equal(path.basename(disk), "demo-art.d64");
      assert.equal(fs.readFileSync(art, "utf8"), shown.composed.art);
      assert.equal(fs.readFileSync(art, "utf8"),
        "{file README}\n{file DEMO}\n{type SEQ}{blocks 7}{locked}HELLO {rvs on}X\n");
      const composed = path.join(scratch, "composed.d64");
      b.tool("namequilt-compose", ["--format", "typed", "--header", "MY DISK", "--id", "AB", art,
        demoDisk, composed]);
      assert.ok(Buffer.compare(fs.readFileSync(disk), fs.readFileSync(composed)) === 0,
        "the saved disk is namequilt-compose's, byte for byte");
      assert.ok(Buffer.compare(fs.readFileSync(disk), fs.readFileSync(demoDisk)) !== 0);
      assertListed(shown, disk, "saved disk");
      const listed = path.join(scratch, "listed.png");
      b.tool("namequilt-list", ["--png", listed, disk]);
      const got = PNG.sync.read(fs.readFileSync(png));
      const expected = PNG.sync.read(fs.readFileSync(listed));
      assert.deepEqual([got.width, got.height], [expected.width, expected.height]);
      assert.ok(Buffer.compare(got.data, expected.data) === 0, "the saved PNG has namequilt-list's pixels");
      assert.equal(await page.locator("#save-command").textContent(),
        "namequilt-compose --format typed --header 'MY DISK' --id 'AB' 'demo-art.txt' 'demo.d64' " +
        "'demo-art.d64'");
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test("rows added, removed and moved from the keyboard; a palette key types at the caret",
    async () => {
      const page = await b.openPage(browser, b.fileUrl());
      assert.equal(await page.evaluate(() => namequiltPage.opened.kind), "new");
      await page.click("#add-row");
      await page.keyboard.type("ONE");
      await page.keyboard.press("Enter");
      await page.keyboard.type("TWO");
      await page.keyboard.press("Enter");
      await page.keyboard.type("THREE");
      await page.keyboard.press("ArrowUp");
      await page.keyboard.press("Alt+ArrowUp");
      let shown = await state(page);
      assert.deepEqual(shown.rows.map((row) => row.text), ["TWO", "ONE", "THREE"]);
      await page.keyboard.press("Alt+Delete");
      shown = await state(page);
      assert.deepEqual(shown.rows.map((row) => row.text), ["ONE", "THREE"]);
      assert.equal(await page.evaluate(() => document.activeElement.value), "ONE");

      // The palette's heart and {rvs on}, typed where the caret stands.
      await page.keyboard.press("End");
      const heart = page.locator("#glyphs .glyph", { hasText: "♥" });
      assert.equal(await heart.count(), 1);
      await heart.click();
      await page.locator("#controls .control", { hasText: "{rvs on}" }).click();
      await page.keyboard.type("Z");
      shown = await state(page);
      assert.equal(shown.rows[0].text, "ONE♥{rvs on}Z");
      const art = path.join(scratch, "palette.txt");
      fs.writeFileSync(art, shown.composed.art);
      const disk = path.join(scratch, "palette.d64");
      b.tool("namequilt-compose", ["--blank", "--format", "typed", art, disk]);
      assertListed(shown, disk, "blank disk");

      // The palette and the rows follow the set.
      await page.check("input[name=set][value='1']");
      assert.equal(await page.locator("#glyphs .glyph", { hasText: /^a$/ }).count(), 1);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test("a refusal and --check's words stand on the rows they concern", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, demoDisk);
    await rowText(page, 1).focus();
    await page.keyboard.press("Enter");
    await page.keyboard.type("A{$0d}B");
    await page.keyboard.press("Enter");
    await page.keyboard.type("SEVENTEEN LETTERS");
    let shown = await state(page);
    const refused = page.locator("#rows .row.refused");
    assert.equal(await refused.count(), 1);
    assert.equal(await refused.getAttribute("data-index"), "3");
    const art = path.join(scratch, "refused.txt");
    fs.writeFileSync(art, shown.composed.art);
    const failed = b.toolFailure("namequilt-compose", ["--format", "typed", art, demoDisk,
      path.join(scratch, "x.d64")]);
    assert.equal(await refused.locator(".row-note").textContent(), shown.composed.failure.text);
    assert.ok(failed.output.includes(shown.composed.failure.text.replace(/^art\.txt:/, "")),
      failed.output);

    await page.keyboard.press("Backspace");
    shown = await state(page);
    assert.equal(shown.composed.failure, undefined);
    const differs = page.locator("#rows .row.differs");
    assert.equal(await differs.count(), 1);
    assert.equal(await differs.getAttribute("data-index"), "2");
    fs.writeFileSync(art, shown.composed.art);
    const checked = b.toolFailure("namequilt-compose", ["--format", "typed", "--check", art,
      demoDisk, path.join(scratch, "x.d64")]);
    const note = await differs.locator(".row-note").textContent();
    assert.ok(note.length > 0 && checked.output.includes(note), `${note} in ${checked.output}`);

    // {nocheck}: the row is meant so.
    await differs.locator(".row-text").focus();
    await page.check("#row-nocheck");
    assert.equal(await page.locator("#rows .row.differs").count(), 0);
    assert.equal((await state(page)).composed.art.split("\n")[2], "{nocheck}A{$0d}B");
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
