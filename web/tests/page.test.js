// The page in a real browser: what it shows of a disk and of an art file is
// what namequilt-list shows of the same disk (for art, of the disk
// namequilt-compose --blank makes of it), cell for cell and pixel for pixel,
// opened as a file and from a static server; a refusal stands beside its cell.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { PNG } = require("pngjs");
const b = require("./browser");

const demoDisk = path.join(b.root, "examples", "demo.d64");
const workspace = path.join(b.root, "examples", "namequilt.petmate");

function pixelsOf(png) {
  return PNG.sync.read(png).data;
}

// A screenshot of the canvas as the browser shows it, at the picture's scale:
// the canvas stands on whole pixels, wherever the text around it ends.
async function canvasScreenshot(page) {
  // A window wide enough for the listing at the picture's own size: a
  // narrower one shows the canvas smaller.
  await page.setViewportSize({ width: 2400, height: 1200 });
  // The zoom of namequilt-list's picture.
  const scale = await page.evaluate(() => namequiltPage.pictures[namequiltPage.view].scale);
  await page.selectOption("#zoom", String(scale));
  const box = await page.locator("#screen").boundingBox();
  const size = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const scale = namequiltPage.pictures[namequiltPage.view].scale;
    return { width: canvas.width * scale, height: canvas.height * scale };
  });
  assert.deepEqual([box.width, box.height], [size.width, size.height], "shown at the picture's size");
  return page.screenshot({ fullPage: true,
    clip: { x: Math.round(box.x), y: Math.round(box.y), width: size.width, height: size.height } });
}

// The page's state after a view and set are chosen, as the user clicks them.
async function choose(page, view, lower) {
  await page.check(`input[name=view][value='${view}']`);
  await page.check(`input[name=set][value='${lower ? 1 : 0}']`);
  return page.evaluate(() => ({
    view: namequiltPage.views[namequiltPage.view],
    lower: namequiltPage.lower,
  }));
}

// Both views in both sets equal namequilt-list's text, and the canvas
// namequilt-list's picture; the whole listing carries --explain's words.
async function compareWithList(page, disk, scratch) {
  for (const lower of [false, true]) {
    for (const view of [0, 1]) {
      const args = ["--plain", ...(lower ? ["--lower"] : []), ...(view === 1 ? ["--screen"] : [])];
      const shown = await choose(page, view, lower);
      const label = `${path.basename(disk)} view ${view} lower ${lower}`;
      assert.equal(shown.view.text, b.tool("namequilt-list", [...args, disk]), label);
      assert.equal(shown.view.cells.length, shown.view.rows * 40 * 3, label);
      const picture = path.join(scratch, `view-${view}-${lower}.png`);
      b.tool("namequilt-list", [...args, "--png", picture, disk]);
      const screenshot = await canvasScreenshot(page);
      const expected = PNG.sync.read(fs.readFileSync(picture));
      const got = PNG.sync.read(screenshot);
      assert.deepEqual([got.width, got.height], [expected.width, expected.height], label);
      assert.ok(Buffer.compare(got.data, expected.data) === 0, label + ": the pixels differ");
      if (view === 0) {
        const listing = b.tool("namequilt-list", args.concat(disk));
        const explained = b.tool("namequilt-list", [...args, "--explain", disk]);
        assert.equal(shown.view.explanation, explained.slice(listing.length + 1), label);
        assert.equal(await page.locator("#explanation").textContent(), shown.view.explanation);
      }
    }
  }
}

test.describe("the page", () => {
  let browser, server, scratch;
  test.before(async () => {
    browser = await b.launchBrowser();
    server = await b.startServer();
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-web-"));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (server) server.stop();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  const places = [["opened as a file", () => b.fileUrl()], ["served", () => server.url]];
  for (const [where, url] of places) {
    test(`${where}: a disk shows as namequilt-list lists it`, async () => {
      const page = await b.openPage(browser, url());
      await b.chooseFile(page, demoDisk);
      assert.equal(await page.evaluate(() => namequiltPage.opened.kind), "disk");
      await compareWithList(page, demoDisk, scratch);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

    test(`${where}: a Petmate workspace shows as its blank disk lists`, async () => {
      const page = await b.openPage(browser, url());
      await b.dropFile(page, "namequilt.petmate", fs.readFileSync(workspace));
      const opened = await page.evaluate(() => namequiltPage.opened);
      assert.equal(opened.kind, "art");
      assert.equal(opened.format, "petmate");
      const disk = path.join(scratch, "workspace.d64");
      b.tool("namequilt-compose", ["--blank", workspace, disk]);
      await compareWithList(page, disk, scratch);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test("a refusal stands beside its cell, worded as the tools word it", async () => {
    // Row 2, cell 5 holds screen code $60, which no name can hold.
    const rows = [Array(16).fill(1), Array(16).fill(2)];
    rows[1][4] = 0x60;
    const art = path.join(scratch, "refused.txt");
    fs.writeFileSync(art, rows.map((row) => row.join(",")).join("\n") + "\n");
    const failed = b.toolFailure("namequilt-compose", ["--blank", art, path.join(scratch, "x.d64")]);
    const page = await b.openPage(browser, b.fileUrl());
    await b.dropFile(page, "refused.txt", fs.readFileSync(art));
    const failure = await page.evaluate(() => namequiltPage.failure);
    assert.deepEqual([failure.row, failure.cell], [2, 5]);
    assert.ok(failed.output.includes(failure.text.replace(/^refused\.txt: /, "")),
      `${JSON.stringify(failure.text)} in ${JSON.stringify(failed.output)}`);
    const cell = page.locator("#refusal .cell.refused");
    assert.equal(await cell.count(), 1);
    assert.deepEqual(await cell.evaluate((e) => [e.dataset.row, e.dataset.cell]), ["2", "5"]);
    const text = page.locator("#refusal .refusal-text");
    assert.equal(await text.textContent(), failure.text);
    const cellBox = await cell.boundingBox();
    const textBox = await text.boundingBox();
    // On the cell's row, to its right.
    assert.ok(textBox.x > cellBox.x + cellBox.width, "the text is right of the cell");
    assert.ok(textBox.y < cellBox.y + cellBox.height && textBox.y + textBox.height > cellBox.y,
      "the text is on the cell's row");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a link that ends the listing early is said beside the listing's last row", async () => {
    const disk = path.join(scratch, "bad-link.d64");
    b.tool("namequilt-compose", ["--blank", workspace, disk]);
    // The first directory sector (18/1) links on to sector 99, which track 18 lacks.
    const bytes = fs.readFileSync(disk);
    const firstDirectorySector = (17 * 21 + 1) * 256;
    bytes[firstDirectorySector] = 18;
    bytes[firstDirectorySector + 1] = 99;
    fs.writeFileSync(disk, bytes);
    const failed = b.toolFailure("namequilt-list", ["--plain", disk]);
    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, disk);
    const listed = await page.evaluate(() => namequiltPage.views[0]);
    assert.ok(listed.bad_link.length > 0);
    assert.equal(failed.output, listed.text + "namequilt-list: " + disk + ": " +
      listed.bad_link, "the same rows, then the same words");
    const note = page.locator("#beside .bad-link");
    assert.equal(await note.textContent(), listed.bad_link);
    const canvasBox = await page.locator("#screen").boundingBox();
    const noteBox = await note.boundingBox();
    // The picture's pixels as the canvas is shown in the window.
    const shown = canvasBox.height / (await page.evaluate(() =>
      namequiltPage.pictures[0].pixels.height * namequiltPage.pictures[0].scale));
    const lastRowTop = canvasBox.y +
      (listed.picture.text_top + (listed.rows - 1) * listed.picture.cell) * shown;
    assert.ok(noteBox.x >= canvasBox.x + canvasBox.width, "beside the listing");
    assert.ok(Math.abs(noteBox.y - lastRowTop) < 1, `at the last row: ${noteBox.y} ${lastRowTop}`);
    await page.close();
  });

  test("a D71 lists as namequilt-list lists it in each of the 1571's modes", async () => {
    const disk = path.join(scratch, "sides.d71");
    b.tool("namequilt-compose", ["--blank=d71", workspace, disk]);
    // 18/1 links on to 36/1, on side 1, which holds one closed DEL entry.
    const bytes = fs.readFileSync(disk);
    const firstDirectorySector = (17 * 21 + 1) * 256;
    const sideOne = 0x2ab00 + 256;
    bytes[firstDirectorySector] = 36;
    bytes[firstDirectorySector + 1] = 1;
    bytes[sideOne + 1] = 0xff;
    bytes[sideOne + 2] = 0x80;
    Buffer.from("SIDE ONE").copy(bytes, sideOne + 5);
    fs.writeFileSync(disk, bytes);
    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, disk);
    const powerOn = b.toolFailure("namequilt-list", ["--plain", disk]);
    const both = b.tool("namequilt-list", ["--plain", "--double-sided", disk]);
    const listed = await page.evaluate(() => ({
      powerOn: callCore("nq_list", [0, 0]),
      mode: callCore("nq_double_sided", [1]),
      both: callCore("nq_list", [0, 0]),
    }));
    const notices = listed.powerOn.notices.map((line) => "namequilt-list: " + line).join("");
    assert.ok(notices.includes("double-sided mode lists other entries"), notices);
    assert.equal(powerOn.output, listed.powerOn.text + notices + "namequilt-list: " + disk + ": " +
      listed.powerOn.bad_link);
    assert.deepEqual(listed.mode, { double_sided: true });
    assert.equal(listed.both.text, both);
    assert.ok(both.includes("SIDE ONE"));
    await page.close();
  });

  test("a file that is neither a disk nor art is refused beside its name", async () => {
    const page = await b.openPage(browser, b.fileUrl());
    await b.dropFile(page, "noise.bin", Buffer.from([0, 1, 2, 0xff, 0xfe]));
    const failure = await page.evaluate(() => namequiltPage.failure);
    assert.ok(failure.text.length > 0);
    assert.equal(await page.locator("#refusal h2").textContent(), "noise.bin");
    assert.equal(await page.locator("#refusal .refusal-text").textContent(), failure.text);
    // The blank disk the page started on stays, listed as before.
    assert.equal(await page.evaluate(() => namequiltPage.opened.kind), "new");
    assert.equal(await page.locator("#screen-area").isVisible(), true);
    await page.close();
  });
});
