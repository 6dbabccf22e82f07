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

// The text of the row being typed on.
function activeRowText(page) {
  return page.evaluate(() => {
    const item = document.activeElement.closest("#rows .row");
    return item ? namequiltPage.edit.rows[Number(item.dataset.index)].text : null;
  });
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
      assert.equal(await activeRowText(page), "HELLO {rvs on}X");

      // Header and ID, typed.
      // Header and ID, typed over the disk's own ("DEMO DISK", "DD{$a0}2A"),
      // in the C64's glyphs, the rest taken out with Delete.
      await page.focus("#header-glyphs");
      await page.keyboard.type("MY DISK");
      await page.keyboard.press("Delete");
      await page.keyboard.press("Delete");
      await page.focus("#id-glyphs");
      await page.keyboard.type("AB");
      for (let i = 0; i < 3; ++i) await page.keyboard.press("Delete");
      assert.equal(await page.locator("#header-glyphs .g").count(), 7);
      assert.deepEqual(await page.evaluate(() => [namequiltPage.edit.header, namequiltPage.edit.id]),
        ["MY DISK", "AB"]);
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
      assert.equal(await activeRowText(page), "ONE");

      // The palette's heart and {rvs on}, typed where the caret stands.
      await page.keyboard.press("End");
      const heart = page.locator("#glyphs .glyph[data-text='♥']");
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
      assert.equal(await page.locator("#glyphs .glyph[data-text='a']").count(), 1);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test("a reverse glyph from the palette types the code that shows it inside the quotes",
    async () => {
      const page = await b.openPage(browser, b.fileUrl());
      await page.click("#add-row");
      await page.keyboard.type("A");
      // Reverse on ($12) shows as a reverse R, light green ($99) as the
      // reverse of screen code $59, which $79 shows unreversed.
      const rvs = page.locator("#reversed .reversed[data-code='18']");
      assert.equal(await rvs.getAttribute("data-shows"), "R");
      // Typed as {$xx}, which --check takes as meant, not as {rvs on}, which
      // it would say does not act there.
      assert.match(await rvs.getAttribute("title"), /^\{\$12\} \(\$12\): .*only inside the name's quotes$/);
      await rvs.click();
      const green = page.locator("#reversed .reversed[data-code='153']");
      const unreversed = await page.locator("#glyphs .glyph").evaluateAll(
        (buttons) => buttons.map((button) => button.dataset.text));
      assert.ok(unreversed.includes(await green.getAttribute("data-shows")),
        "a glyph of the palette, reversed");
      // Drawn as that glyph of the palette, reversed.
      const plain = await page.locator(`#glyphs .glyph[data-text='${await green.getAttribute("data-shows")}']`)
        .getAttribute("data-glyph");
      assert.equal(Number(await green.getAttribute("data-glyph")), Number(plain) + 128);
      assert.equal(await green.getAttribute("data-text"), "{$99}");
      await green.click();
      await page.keyboard.type("B");
      let shown = await state(page);
      assert.equal(shown.rows[0].text, "A" + (await rvs.getAttribute("data-text")) +
        (await green.getAttribute("data-text")) + "B");
      assert.equal(shown.composed.failure, undefined);
      // Taken as meant: --check has nothing to say of them.
      assert.deepEqual(shown.composed.check.differences, []);
      const art = path.join(scratch, "reversed.txt");
      fs.writeFileSync(art, shown.composed.art);
      const disk = path.join(scratch, "reversed.d64");
      b.tool("namequilt-compose", ["--blank", "--format", "typed", art, disk]);
      const bytes = fs.readFileSync(disk);
      assert.ok(bytes.indexOf(Buffer.from([0x41, 0x12, 0x99, 0x42, 0xA0])) > 0,
        "the name holds the codes");
      assertListed(shown, disk, "blank disk");
      // Every code quote mode shows reversed but $00, which ends the line;
      // the returns and DEL act inside quotes too.
      const codes = await page.locator("#reversed .reversed").evaluateAll(
        (buttons) => buttons.map((button) => Number(button.dataset.code)));
      assert.equal(codes.length, 60);
      for (const code of [0x00, 0x0d, 0x14, 0x8d, 0x20, 0xa0]) assert.ok(!codes.includes(code), code);
      // The names stay with the control codes.
      assert.equal(await page.locator("#controls .control", { hasText: "{rvs on}" }).count(), 1);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test("the page fits a 1600-pixel window; the canvases keep the picture's own pixels",
    async () => {
      const page = await b.openPage(browser, b.fileUrl());
      await b.chooseFile(page, demoDisk);
      // The view below is drawn after the frame that shows the first.
      await page.waitForFunction(() => !otherPending);
      const fits = await page.evaluate(() => ({
        scroll: document.documentElement.scrollWidth,
        client: document.documentElement.clientWidth,
        canvases: ["screen", "screen-other"].map((id) => {
          const canvas = document.getElementById(id);
          const box = canvas.getBoundingClientRect();
          return { width: canvas.width, right: box.right, ratio: box.width / box.height,
            own: canvas.width / canvas.height };
        }),
      }));
      assert.equal(fits.client, 1600);
      assert.ok(fits.scroll <= fits.client, `scrolls: ${fits.scroll} > ${fits.client}`);
      for (const canvas of fits.canvases) {
        assert.equal(canvas.width, 384);
        assert.ok(canvas.right <= fits.client, JSON.stringify(canvas));
        assert.ok(Math.abs(canvas.ratio - canvas.own) < 0.01, JSON.stringify(canvas));
      }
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
    // Said as the artist sees the rows: the row and the cell, no file the
    // page made; the reason is the tool's.
    assert.equal(shown.composed.failure.text, "row 4, cell 17: more than 16 characters\n");
    assert.ok(failed.output.includes("refused.txt:4:17: more than 16 characters"), failed.output);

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
  test("typing writes over the character under the cursor; Insert inserts; a click places the cursor",
    async () => {
      const page = await b.openPage(browser, b.fileUrl());
      await page.click("#add-row");
      await page.keyboard.type("HELLO{rvs on}X");
      const text = async () => page.evaluate(() => namequiltPage.edit.rows[0].text);
      await page.keyboard.press("Home");
      await page.keyboard.type("J");
      assert.equal(await text(), "JELLO{rvs on}X");
      // The escape is one piece: the cursor steps over it, a key writes over it whole.
      for (let i = 0; i < 4; ++i) await page.keyboard.press("ArrowRight");
      await page.keyboard.type("-");
      assert.equal(await text(), "JELLO-X");
      await page.keyboard.press("ArrowLeft");
      await page.keyboard.press("ArrowLeft");
      await page.keyboard.type("+");
      assert.equal(await text(), "JELL+-X");
      // An escape typed over a character, then a character over the next.
      await page.keyboard.press("Home");
      await page.keyboard.type("{rvs off}Q");
      assert.equal(await text(), "{rvs off}QLL+-X");
      await page.keyboard.press("Insert");
      assert.equal(await page.locator("#typing-mode").textContent(), "inserting");
      await page.keyboard.type("12");
      assert.equal(await text(), "{rvs off}Q12LL+-X");
      await page.keyboard.press("Insert");
      assert.equal(await page.locator("#typing-mode").textContent(), "overwriting");
      await page.keyboard.press("Backspace");
      await page.keyboard.press("Delete");
      assert.equal(await text(), "{rvs off}Q1L+-X");
      await page.keyboard.press("Home");
      await page.keyboard.press("Delete");
      assert.equal(await text(), "Q1L+-X");
      // A click on the glyph of the "+" puts the cursor there.
      const glyphs = page.locator("#rows .row").nth(0).locator(".row-text .g");
      await glyphs.nth(3).click();
      await page.keyboard.type("0");
      const shown = await state(page);
      assert.equal(shown.rows[0].text, "Q1L0-X");
      const art = path.join(scratch, "overwritten.txt");
      fs.writeFileSync(art, shown.composed.art);
      const disk = path.join(scratch, "overwritten.d64");
      b.tool("namequilt-compose", ["--blank", "--format", "typed", art, disk]);
      assertListed(shown, disk, "blank disk");
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test("a reverse glyph whose code has no name goes in as {$xx}", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await page.click("#add-row");
    await page.keyboard.type("A");
    // $01 shows inside the quotes as a reverse A, and has no name.
    const key = page.locator("#reversed .reversed[data-code='1']");
    assert.equal(await key.getAttribute("data-shows"), "A");
    assert.equal(await key.getAttribute("data-text"), "{$01}");
    await key.click();
    const shown = await state(page);
    assert.equal(shown.rows[0].text, "A{$01}");
    const art = path.join(scratch, "dollar.txt");
    fs.writeFileSync(art, shown.composed.art);
    assert.equal(shown.composed.art, "A{$01}\n");
    const disk = path.join(scratch, "dollar.d64");
    b.tool("namequilt-compose", ["--blank", "--format", "typed", art, disk]);
    assert.ok(fs.readFileSync(disk).indexOf(Buffer.from([0x41, 0x01, 0xA0])) > 0, "the name holds $01");
    assertListed(shown, disk, "blank disk");
    // Shown in the row as its mark, in the listing as the reverse A.
    assert.deepEqual(await page.locator("#rows .row").nth(0).locator(".row-text > *").evaluateAll(
      (nodes) => nodes.map((node) => node.className.split(" ")[0] + ":" + node.textContent)),
    ["g:", "mark:{$01}", "end:"]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
  test("a refusal counts the row's cells, each escape one, never the marks before them", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await page.click("#add-row");
    // Sixteen cells, two of them escapes, then one more; the row is a PRG.
    await page.keyboard.type("{rvs on}ABCDEFGHIJKLMN{rvs off}Z");
    await page.selectOption("#row-type", "PRG");
    const shown = await state(page);
    assert.equal(shown.composed.failure.text, "row 1, cell 17: more than 16 characters\n");
    assert.equal(shown.composed.failure.cell, 17);
    const art = path.join(scratch, "counted.txt");
    fs.writeFileSync(art, shown.composed.art);
    const failed = b.toolFailure("namequilt-compose", ["--blank", "--format", "typed", art,
      path.join(scratch, "x.d64")]);
    // The tool counts the line's columns, marks and escapes' letters included.
    assert.ok(failed.output.includes("counted.txt:1:" + (shown.composed.art.indexOf("Z") + 1) +
      ": more than 16 characters"), failed.output);
    assert.equal(await page.locator("#rows .row.refused .row-note").textContent(),
      shown.composed.failure.text);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
  test("the header is the disk's own until typed on, and again when asked", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, demoDisk);
    assert.equal(await page.evaluate(() => namequiltPage.edit.header), null);
    assert.equal(await page.locator("#header-glyphs.own .g").count(), 9);  // DEMO DISK
    await page.focus("#header-glyphs");
    await page.keyboard.press("End");
    await page.keyboard.type("!");
    await page.keyboard.press("Home");
    await page.keyboard.press("Insert");
    await page.keyboard.type("{rvs on}");
    await page.keyboard.press("Insert");
    let shown = await state(page);
    assert.equal(await page.evaluate(() => namequiltPage.edit.header), "{rvs on}DEMO DISK!");
    // Inside the quotes {rvs on} shows as its reverse glyph, an R.
    assert.match(shown.texts[0], /^0 "RDEMO DISK! +" DD 2A/m);
    assert.equal(await page.locator("#header-glyphs .mark").textContent(), "{rvs on}");
    await page.click("#header-own");
    shown = await state(page);
    assert.equal(await page.evaluate(() => namequiltPage.edit.header), null);
    assert.equal(shown.texts[0], b.tool("namequilt-list", ["--plain", demoDisk]));
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});
