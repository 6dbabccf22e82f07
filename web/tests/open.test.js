// Opening what artists bring: a 40x25 editor workspace with an area picked,
// and a PNG tagged with gamma and colour chunks, decoded by the browser with
// the file's own pixels and read by the core's picture reader. Each time the
// page lists what namequilt-compose makes of the same file with the same
// options, and the saved disk is namequilt-compose's from the saved art.
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { PNG } = require("pngjs");
const b = require("./browser");

const workspace = path.join(b.root, "examples", "namequilt.petmate");
const logo = path.join(b.root, "examples", "logo.png");

async function save(page, button, scratch, name) {
  const [download] = await Promise.all([page.waitForEvent("download"), page.click(button)]);
  const file = path.join(scratch, name);
  await download.saveAs(file);
  return file;
}

// A PNG chunk: length, type, data and its CRC.
function chunk(type, data) {
  const head = Buffer.alloc(4);
  head.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body) >>> 0);
  return Buffer.concat([head, body, crc]);
}

// The PNG with gAMA (gamma 1.0, far from the usual 1/2.2) and cHRM chunks
// after its header: a browser that honoured them would change its pixels.
function tagged(png) {
  const gamma = Buffer.alloc(4);
  gamma.writeUInt32BE(100000);
  const chromaticities = Buffer.alloc(32);
  [31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000].forEach((value, i) =>
    chromaticities.writeUInt32BE(value, 4 * i));
  const afterHeader = 8 + 12 + png.readUInt32BE(8);
  return Buffer.concat([png.subarray(0, afterHeader), chunk("gAMA", gamma),
    chunk("cHRM", chromaticities), png.subarray(afterHeader)]);
}

// The page's listing and saved disk against namequilt-compose's with `args`.
async function assertComposedAs(page, scratch, label, file, args) {
  const disk = path.join(scratch, `${label}-tool.d64`);
  b.tool("namequilt-compose", ["--blank", ...args, file, disk]);
  const shown = await page.evaluate(() => [namequiltPage.views[0].text, namequiltPage.views[1].text]);
  assert.equal(shown[0], b.tool("namequilt-list", ["--plain", disk]), `${label}: whole listing`);
  assert.equal(shown[1], b.tool("namequilt-list", ["--plain", "--screen", disk]), `${label}: screen`);
  const saved = await save(page, "#save-disk", scratch, `${label}.d64`);
  const art = await save(page, "#save-art", scratch, `${label}.txt`);
  const again = path.join(scratch, `${label}-again.d64`);
  b.tool("namequilt-compose", ["--blank", "--format", "typed", art, again]);
  assert.ok(Buffer.compare(fs.readFileSync(saved), fs.readFileSync(again)) === 0,
    `${label}: the saved disk is namequilt-compose's from the saved art`);
  assert.ok(Buffer.compare(fs.readFileSync(saved), fs.readFileSync(disk)) === 0,
    `${label}: and the one it makes of the file`);
}

test.describe("opening what artists bring", () => {
  let browser, scratch;
  test.before(async () => {
    browser = await b.launchBrowser();
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), "namequilt-open-"));
  });
  test.after(async () => {
    if (browser) await browser.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test("a 40x25 workspace opens with an area picked", async () => {
    // The example's 16x6 logo at x 10, y 5 of a 40x25 screen of blanks.
    const source = JSON.parse(fs.readFileSync(workspace, "utf8"));
    const logoFrame = source.framebufs[0];
    const blank = () => ({ code: 32, color: 14 });
    const rows = Array.from({ length: 25 }, (_, y) => Array.from({ length: 40 }, (_, x) =>
      y >= 5 && y < 5 + logoFrame.height && x >= 10 && x < 26 ? logoFrame.framebuf[y - 5][x - 10]
        : blank()));
    source.framebufs[0] = { ...logoFrame, width: 40, height: 25, framebuf: rows };
    const file = path.join(scratch, "wide.petmate");
    fs.writeFileSync(file, JSON.stringify(source));

    const page = await b.openPage(browser, b.fileUrl());
    await b.chooseFile(page, file);
    const failure = await page.evaluate(() => namequiltPage.failure);
    const refused = b.toolFailure("namequilt-compose", ["--blank", file, path.join(scratch, "x.d64")]);
    assert.ok(refused.output.includes(failure.text.replace(/^wide\.petmate: /, "")),
      `${failure.text} in ${refused.output}`);
    assert.match(failure.text, /^wide\.petmate: .*--area/);

    await page.fill("#read-area", "10,5,16,6");
    await page.click("#read-again");
    await page.waitForFunction(() => namequiltPage.failure === null && namequiltPage.opened.name === "wide.petmate");
    await assertComposedAs(page, scratch, "wide", file, ["--area", "10,5,16,6"]);
    // A wrong area is the tool's words.
    await page.fill("#read-area", "10,5");
    await page.click("#read-again");
    await page.waitForFunction(() => namequiltPage.failure !== null);
    assert.equal(await page.evaluate(() => namequiltPage.failure.text),
      "--area: \"10,5\" is not X,Y,W,H (four numbers from 0, width and height from 1)\n");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a PNG tagged with gamma and colour chunks gives namequilt-compose's cells", async () => {
    const file = path.join(scratch, "tagged.png");
    fs.writeFileSync(file, tagged(fs.readFileSync(logo)));
    const page = await b.openPage(browser, b.fileUrl());
    // The logo's reverse cells as their plain characters: --reverse=plain.
    await page.fill("#read-area", "0,0,16,4");
    await page.selectOption("#read-reverse", "plain");
    await b.chooseFile(page, file);
    const opened = await page.evaluate(() => ({ opened: namequiltPage.opened, failure: namequiltPage.failure }));
    assert.equal(opened.failure, null, JSON.stringify(opened.failure));
    assert.equal(opened.opened.format, "png");
    await assertComposedAs(page, scratch, "tagged", file,
      ["--area", "0,0,16,4", "--reverse", "plain"]);
    // The cells themselves, against the tool's art.
    const cells = b.tool("namequilt-list", ["--art=numbers", path.join(scratch, "tagged-tool.d64")]);
    const art = b.tool("namequilt-list", ["--art=numbers", path.join(scratch, "tagged.d64")]);
    assert.equal(art, cells);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a PNG with alpha gives namequilt-compose's cells: what is not opaque composed as libpng does",
    async () => {
      // The logo: a light blue border around a screen of 40x25 cells at two
      // pixels a C64 pixel, light blue ink on dark blue. Inside the border
      // the background becomes black and the ink of cells 14-25 grey and all
      // but transparent (alpha 2): composed in linear light it is black, the
      // background, where a browser's premultiplied canvas would keep it grey.
      const picture = PNG.sync.read(fs.readFileSync(logo));
      const dark = (at) => picture.data[at] === 53 && picture.data[at + 1] === 40 &&
          picture.data[at + 2] === 121;
      const inside = { left: picture.width, right: -1, top: picture.height, bottom: -1 };
      for (let y = 0; y < picture.height; ++y) {
        for (let x = 0; x < picture.width; ++x) {
          if (!dark(4 * (y * picture.width + x))) continue;
          inside.left = Math.min(inside.left, x);
          inside.right = Math.max(inside.right, x);
          inside.top = Math.min(inside.top, y);
          inside.bottom = Math.max(inside.bottom, y);
        }
      }
      assert.deepEqual([inside.right - inside.left + 1, inside.bottom - inside.top + 1], [640, 400]);
      for (let y = inside.top; y <= inside.bottom; ++y) {
        for (let x = inside.left; x <= inside.right; ++x) {
          const at = 4 * (y * picture.width + x);
          if (dark(at)) {
            picture.data.fill(0, at, at + 3);
          } else if (x >= inside.left + 14 * 16 && x < inside.left + 26 * 16) {
            picture.data.fill(128, at, at + 3);
            picture.data[at + 3] = 2;
          }
        }
      }
      const file = path.join(scratch, "alpha.png");
      fs.writeFileSync(file, PNG.sync.write(picture, { colorType: 6 }));
      const page = await b.openPage(browser, b.fileUrl());
      await page.fill("#read-area", "0,0,16,4");
      await page.selectOption("#read-reverse", "plain");
      await b.chooseFile(page, file);
      const opened = await page.evaluate(() => ({ opened: namequiltPage.opened, failure: namequiltPage.failure }));
      assert.equal(opened.failure, null, JSON.stringify(opened.failure));
      await assertComposedAs(page, scratch, "alpha", file, ["--area", "0,0,16,4", "--reverse", "plain"]);
      const cells = b.tool("namequilt-list", ["--art=numbers", path.join(scratch, "alpha-tool.d64")]);
      assert.equal(b.tool("namequilt-list", ["--art=numbers", path.join(scratch, "alpha.d64")]), cells);
      // The alpha counts: the opaque logo gives other cells.
      const opaque = path.join(scratch, "opaque.d64");
      b.tool("namequilt-compose", ["--blank", "--area", "0,0,16,4", "--reverse", "plain", logo, opaque]);
      assert.notEqual(b.tool("namequilt-list", ["--art=numbers", opaque]), cells);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
});
