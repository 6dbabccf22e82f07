// Drawing on the listing, as an artist does with the mouse and the keys: a
// row painted on the listing's cells and typed over, two rows copied and
// pasted, a file's row dragged, rows dragged out to be removed. Each time both views are namequilt-list's
// text of the saved disk, the canvas is its picture, and the saved disk is
// what namequilt-compose makes from the saved typed art, byte for byte.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { PNG } = require("pngjs");
const b = require("./browser");

const demoDisk = path.join(b.root, "examples", "demo.d64");

async function save(page, button, scratch, name) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  const file = path.join(scratch, name);
  await download.saveAs(file);
  return file;
}

async function rowTexts(page) {
  return page.evaluate(() => namequiltPage.edit.rows.map((row) => row.line || row.text));
}

// The saved disk against namequilt-compose from the saved art, and both
// views and the canvas against namequilt-list of that disk.
async function assertAsTheTools(page, scratch, label, source, withOptions, options, listArgs = []) {
  if (withOptions) source = withOptions;
  const disk = await save(page, "#save-disk", scratch, `${label}.d64`);
  const art = await save(page, "#save-art", scratch, `${label}.txt`);
  const composed = path.join(scratch, `${label}-composed.d64`);
  const args = ["--format", "typed", ...(options || []), art];
  b.tool("namequilt-compose", source ? [...args, source, composed] : ["--blank", ...args, composed]);
  assert.ok(Buffer.compare(fs.readFileSync(disk), fs.readFileSync(composed)) === 0,
    `${label}: the saved disk is namequilt-compose's`);
  const shown = await page.evaluate(() => [namequiltPage.views[0].text, namequiltPage.views[1].text]);
  assert.equal(shown[0], b.tool("namequilt-list", ["--plain", ...listArgs, disk]), `${label}: whole listing`);
  assert.equal(shown[1], b.tool("namequilt-list", ["--plain", "--screen", ...listArgs, disk]),
    `${label}: screen`);
  // The canvas at namequilt-list's scale is its picture.
  const picture = path.join(scratch, `${label}.png`);
  b.tool("namequilt-list", ["--png", picture, ...listArgs, disk]);
  await page.selectOption("#zoom", "2");
  await page.evaluate(() => window.scrollTo(0, 0));
  const box = await page.locator("#screen").boundingBox();
  const got = PNG.sync.read(await page.screenshot({ fullPage: true,
    clip: { x: box.x, y: box.y, width: box.width, height: box.height } }));
  const expected = PNG.sync.read(fs.readFileSync(picture));
  assert.deepEqual([got.width, got.height], [expected.width, expected.height], label);
  assert.ok(Buffer.compare(got.data, expected.data) === 0, `${label}: the canvas is namequilt-list's picture`);
  await page.selectOption("#zoom", "0");
  return fs.readFileSync(art, "utf8");
}

// The point of the listing's cell (screen row, column) on the page, at the
// canvas's zoom, scrolled to the top.
async function cellPoint(page, row, column) {
  await page.evaluate(() => window.scrollTo(0, 0));
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const box = canvas.getBoundingClientRect();
    const listed = namequiltPage.views[0];
    const scale = namequiltPage.pictures[0].scale;
    return { x: box.left, y: box.top, unit: box.width / canvas.width,
      left: listed.picture.text_left / scale, top: listed.picture.text_top / scale };
  });
  return { x: shown.x + (shown.left + column * 8 + 4) * shown.unit,
    y: shown.y + (shown.top + row * 8 + 4) * shown.unit };
}

test.describe("drawing on the listing", () => {
  let browser, scratch;
  test.before(async () => {
    browser = await b.launchBrowser();
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-draw-"));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test("paint a row with the mouse, then type over it where the listing was clicked", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await page.click("#add-row");
    await page.keyboard.type("................");
    // The brush: the palette's heart; a click paints a cell, a drag paints
    // each cell it crosses. The row is the listing's line 1; its name's
    // bytes stand from column 6.
    await page.check("#paint");
    await page.locator("#glyphs .glyph[data-text='♥']").click();
    assert.equal(await page.evaluate(() => namequiltPage.brush), "♥");
    const steps = await page.evaluate(() => namequiltPage.undo.length);
    let point = await cellPoint(page, 1, 6);
    await page.mouse.click(point.x, point.y);
    assert.equal((await rowTexts(page))[0], "♥...............");
    point = await cellPoint(page, 1, 8);
    await page.mouse.move(point.x, point.y);
    await page.mouse.down();
    for (const column of [9, 10, 11]) {
      point = await cellPoint(page, 1, column);
      await page.mouse.move(point.x, point.y, { steps: 3 });
    }
    await page.mouse.up();
    assert.equal((await rowTexts(page))[0], "♥.♥♥♥♥..........");
    assert.equal(await page.evaluate(() => namequiltPage.undo.length), steps + 2, "a stroke is one step");
    // A control code as the brush: the listing shows what it does, and
    // cells are found again from the listing as the machine shows it.
    await page.locator("#controls .control", { hasText: "{rvs on}" }).click();
    point = await cellPoint(page, 1, 13);
    await page.mouse.click(point.x, point.y);
    assert.equal((await rowTexts(page))[0], "♥.♥♥♥♥.{rvs on}........");
    // Without the brush a click puts the cursor on the cell's byte, and the
    // keys write over from there.
    await page.uncheck("#paint");
    point = await cellPoint(page, 1, 7);
    await page.mouse.click(point.x, point.y);
    await page.keyboard.type("AB");
    assert.equal((await rowTexts(page))[0], "♥AB♥♥♥.{rvs on}........");
    const art = await assertAsTheTools(page, scratch, "painted");
    assert.equal(art, "♥AB♥♥♥.{rvs on}........\n");
    // The stroke undone as one step.
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    await page.keyboard.press("Control+z");
    assert.equal((await rowTexts(page))[0], "♥...............");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("--check's words stand on the listing's cells the machine shows otherwise", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await page.click("#add-row");
    await page.keyboard.type("A{$0d}B");
    // The return's cell and the B it sends to the next line: one mark each,
    // the words namequilt-compose --check says under the first.
    const marks = page.locator("#marks .check-mark");
    assert.deepEqual(await marks.evaluateAll((nodes) => nodes.map((node) => node.dataset.column)),
      ["2", "3"]);
    assert.equal(await marks.locator(".check-words").count(), 1);
    const disk = await save(page, "#save-disk", scratch, "checked.d64");
    const art = await save(page, "#save-art", scratch, "checked.txt");
    const words = await marks.nth(0).locator(".check-words").textContent();
    const told = b.toolFailure("namequilt-compose", ["--blank", "--format", "typed", "--check", art,
      path.join(scratch, "checked-refused.d64")]).output;
    assert.ok(told.includes("namequilt-compose: " + words + "\n"), told + " / " + words);
    // Each mark over its cell of the listing, where namequilt-list shows the
    // row's line: the A that shows as drawn stands unmarked before them.
    const { screen_row: row, screen_column: column } =
        await page.evaluate(() => namequiltPage.composed.check.differences[0]);
    const line = b.tool("namequilt-list", ["--plain", disk]).split("\n")[row];
    assert.equal(line.slice(column - 1, column + 1), '"A');
    assert.equal(line.length, column + 1, "the line ends where the return stands");
    for (const [k, at] of [[0, column + 1], [1, column + 2]]) {
      const point = await cellPoint(page, row, at);
      const box = await marks.nth(k).boundingBox();
      assert.ok(point.x > box.x && point.x < box.x + box.width && point.y > box.y &&
        point.y < box.y + box.height, JSON.stringify([k, point, box]));
    }
    await page.check("#row-nocheck");
    assert.equal(await page.locator("#marks .check-mark.meant").count(), 2);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("copy two rows and paste them below: the disk namequilt-compose makes", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, demoDisk);
    await page.locator("#rows .row").nth(1).locator(".row-text").focus();
    await page.keyboard.press("Enter");
    await page.keyboard.type("FIRST ROW");
    await page.keyboard.press("Enter");
    await page.keyboard.type("SECOND {rvs on}ROW");
    await page.click("#rows .row >> nth=3 >> .row-text");
    await page.selectOption("#row-type", "PRG");
    // Rows 3 and 4 selected by their numbers, copied, pasted below row 4.
    await page.locator("#rows .row-number").nth(2).click();
    await page.locator("#rows .row-number").nth(3).click({ modifiers: ["Shift"] });
    assert.equal(await page.locator("#rows .row.selected").count(), 2);
    await page.keyboard.press("Control+c");
    assert.equal(await page.evaluate(() => namequiltPage.clipboard),
      "FIRST ROW\n{type PRG}SECOND {rvs on}ROW\n");
    await page.keyboard.press("Control+v");
    // The pasted rows as the core reads them back: the same bytes, {rvs on}
    // written as the typed form writes a code, {$12}.
    assert.deepEqual(await rowTexts(page), ["{file DEMO}", "{file README}", "FIRST ROW",
      "SECOND {rvs on}ROW", "FIRST ROW", "SECOND {$12}ROW"]);
    assert.equal(await page.evaluate(() => namequiltPage.edit.rows[5].type), "PRG");
    let art = await assertAsTheTools(page, scratch, "pasted", demoDisk);
    assert.equal(art, "{file DEMO}\n{file README}\nFIRST ROW\n{type PRG}SECOND {rvs on}ROW\n" +
      "FIRST ROW\n{type PRG}SECOND {$12}ROW\n");
    // Cut takes the art rows out and leaves the files.
    await page.locator("#rows .row-number").nth(0).click();
    await page.locator("#rows .row-number").nth(2).click({ modifiers: ["Shift"] });
    await page.keyboard.press("Control+x");
    assert.deepEqual(await rowTexts(page), ["{file DEMO}", "{file README}", "SECOND {rvs on}ROW",
      "FIRST ROW", "SECOND {$12}ROW"]);
    art = await assertAsTheTools(page, scratch, "cut", demoDisk);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("drag a file's row below the art: the disk namequilt-compose makes", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, demoDisk);
    await page.locator("#rows .row").nth(1).locator(".row-text").focus();
    await page.keyboard.press("Enter");
    await page.keyboard.type("ART");
    await page.keyboard.press("Enter");
    await page.keyboard.type("MORE ART");
    // The file DEMO, by its row's number, into the lower half of the last row.
    const last = page.locator("#rows .row").nth(3);
    const box = await last.boundingBox();
    await page.locator("#rows .row-number").nth(0).dragTo(last,
      { targetPosition: { x: 10, y: box.height - 3 } });
    assert.deepEqual(await rowTexts(page), ["{file README}", "ART", "MORE ART", "{file DEMO}"]);
    const art = await assertAsTheTools(page, scratch, "dragged", demoDisk);
    assert.equal(art, "{file README}\nART\nMORE ART\n{file DEMO}\n");
    // A selection of two dragged to the top.
    await page.locator("#rows .row-number").nth(1).click();
    await page.locator("#rows .row-number").nth(2).click({ modifiers: ["Shift"] });
    await page.locator("#rows .row-number").nth(1).dragTo(page.locator("#rows .row").nth(0),
      { targetPosition: { x: 10, y: 2 } });
    assert.deepEqual(await rowTexts(page), ["ART", "MORE ART", "{file README}", "{file DEMO}"]);
    await assertAsTheTools(page, scratch, "dragged-two", demoDisk);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("rows dragged onto the remove target go, a file's row staying: the disk namequilt-compose makes",
    async () => {
      const page = await b.openPage(browser, b.fileUrl());
      await b.chooseFile(page, demoDisk);
      await page.locator("#rows .row").nth(1).locator(".row-text").focus();
      await page.keyboard.press("Enter");
      await page.keyboard.type("ART");
      await page.keyboard.press("Enter");
      await page.keyboard.type("MORE ART");
      await page.keyboard.press("Enter");
      await page.keyboard.type("LAST ART");
      // One art row by its number.
      await page.locator("#rows .row-number").nth(2).dragTo(page.locator("#remove-rows"));
      assert.deepEqual(await rowTexts(page), ["{file DEMO}", "{file README}", "MORE ART", "LAST ART"]);
      let art = await assertAsTheTools(page, scratch, "removed", demoDisk);
      assert.equal(art, "{file DEMO}\n{file README}\nMORE ART\nLAST ART\n");
      // A selection of a file and an art row: the art row goes, the file stays.
      await page.locator("#rows .row-number").nth(1).click();
      await page.locator("#rows .row-number").nth(2).click({ modifiers: ["Shift"] });
      await page.locator("#rows .row-number").nth(2).dragTo(page.locator("#remove-rows"));
      assert.deepEqual(await rowTexts(page), ["{file DEMO}", "{file README}", "LAST ART"]);
      // A file's row alone stays where it is.
      await page.locator("#rows .row-number").nth(0).dragTo(page.locator("#remove-rows"));
      assert.deepEqual(await rowTexts(page), ["{file DEMO}", "{file README}", "LAST ART"]);
      art = await assertAsTheTools(page, scratch, "removed-two", demoDisk);
      assert.equal(art, "{file DEMO}\n{file README}\nLAST ART\n");
      // One step of undo brings the removed row back.
      await page.locator("#rows .row").nth(2).locator(".row-text").focus();
      await page.keyboard.press("Control+z");
      assert.deepEqual(await rowTexts(page), ["{file DEMO}", "{file README}", "MORE ART", "LAST ART"]);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
});

test.describe("everything the tools do for a disk", () => {
  let browser, scratch;
  test.before(async () => {
    browser = await b.launchBrowser();
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-room-"));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test("--reclaim on a disk whose directory track is marked used: the disk and words of the tool",
    async () => {
      // A blank disk whose BAM marks all of track 18 used, as editors export them.
      const disk = path.join(scratch, "full-track.d64");
      const empty = path.join(scratch, "empty.txt");
      fs.writeFileSync(empty, "");
      b.tool("namequilt-compose", ["--blank", "--format", "typed", "--header", "FULL", empty, disk]);
      const bytes = fs.readFileSync(disk);
      const bam = (17 * 21) * 256 + 4 + 17 * 4;  // track 18's BAM entry in 18/0
      bytes.fill(0, bam, bam + 4);
      fs.writeFileSync(disk, bytes);
      const page = await b.openPage(browser, b.fileUrl());
      await b.chooseFile(page, disk);
      // The header and ID the disk has, shown in its glyphs.
      assert.equal(await page.evaluate(() => namequiltPage.disk.header), "FULL");
      assert.equal(await page.locator("#header-glyphs .g").count(), 4);
      // Ten rows: more than the one directory sector holds.
      await page.click("#add-row");
      const lines = Array.from({ length: 10 }, (_, i) => `ROW ${i}`);
      await page.evaluate((text) => {
        namequiltPage.clipboard = text;
        const data = new DataTransfer();
        data.setData("text/plain", text);
        document.activeElement.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data,
          bubbles: true, cancelable: true }));
      }, lines.join("\n") + "\n");
      assert.equal((await rowTexts(page)).length, 11);
      // Remove the empty row the rows were pasted below.
      await page.locator("#rows .row").nth(0).locator(".row-text").focus();
      await page.keyboard.press("Alt+Delete");
      assert.deepEqual(await rowTexts(page), lines);
      let composed = await page.evaluate(() => namequiltPage.composed);
      const art = path.join(scratch, "ten.txt");
      fs.writeFileSync(art, composed.art);
      const refused = b.toolFailure("namequilt-compose", ["--format", "typed", art, disk,
        path.join(scratch, "x.d64")]);
      assert.ok(composed.failure, "refused without --reclaim");
      assert.ok(refused.output.includes(composed.failure.text), `${composed.failure.text} in ${refused.output}`);
      assert.match(composed.failure.text, /--reclaim/);
      await page.check("#reclaim");
      composed = await page.evaluate(() => namequiltPage.composed);
      assert.equal(composed.failure, undefined);
      const out = path.join(scratch, "reclaimed-by-tool.d64");
      const told = require("node:child_process").spawnSync(path.join(b.toolsDir, "namequilt-compose"),
        ["--format", "typed", "--reclaim", art, disk, out], { encoding: "utf8" }).stderr;
      const notice = composed.notices.find((line) => line.includes("reclaimed"));
      assert.ok(notice, JSON.stringify(composed.notices));
      // The same words, naming the disk as each was given it.
      assert.ok(notice.startsWith("full-track.d64: reclaimed 18/"), notice);
      assert.ok(told.includes("namequilt-compose: " + disk + notice.slice("full-track.d64".length)),
        `${notice} in ${told}`);
      assert.equal(await page.locator("#edit-notices li", { hasText: "reclaimed" }).textContent(), notice);
      await assertAsTheTools(page, scratch, "reclaimed", null, disk, ["--reclaim"]);
      assert.equal(await page.evaluate(() => document.getElementById("save-command").textContent.includes("--reclaim")), true);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
});

test.describe("a D71's mode", () => {
  test("double-sided lists a D71 as namequilt-list --double-sided does, and composes in that mode",
    async () => {
      const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-d71-"));
      const browser = await b.launchBrowser();
      try {
        const art = path.join(scratch, "one.txt");
        fs.writeFileSync(art, "ON A D71\n");
        const disk = path.join(scratch, "one.d71");
        b.tool("namequilt-compose", ["--blank=d71", "--format", "typed", art, disk]);
        const page = await b.openPage(browser, b.fileUrl());
        await b.chooseFile(page, disk);
        const text = () => page.evaluate(() => namequiltPage.views[0].text);
        assert.equal(await text(), b.tool("namequilt-list", ["--plain", disk]));
        await page.check("#double-sided");
        assert.equal(await text(), b.tool("namequilt-list", ["--plain", "--double-sided", disk]));
        assert.notEqual(await text(), b.tool("namequilt-list", ["--plain", disk]));
        // A row typed in that mode: the disk namequilt-compose --double-sided makes.
        await page.locator("#rows .row").nth(0).locator(".row-text").focus();
        await page.keyboard.press("End");
        await page.keyboard.type("!");
        const saved = await assertAsTheTools(page, scratch, "d71", null, disk, ["--double-sided"],
          ["--double-sided"]);
        assert.equal(saved, "ON A D71!\n");
        assert.match(await page.locator("#save-command").textContent(), /--double-sided/);
        assert.deepEqual(page.errors, []);
        await page.close();
      } finally {
        await browser.close();
        fs.rmSync(scratch, { recursive: true, force: true });
      }
    });
});
