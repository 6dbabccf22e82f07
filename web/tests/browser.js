// What the page's tests and speed figures share: Debian's chromium (found on
// PATH, or named by NAMEQUILT_CHROMIUM) driven by playwright-core, the page
// opened as a file or from a static server on the loopback, and the tools
// the page's answers are compared with.
"use strict";

const fs = require("node:fs");
const path = require("node:path");
const { spawn, execFileSync } = require("node:child_process");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "..", "..");
const pageDir = path.resolve(process.env.NAMEQUILT_PAGE_DIR || path.join(root, "build-web", "page"));
const toolsDir = path.resolve(process.env.NAMEQUILT_TOOLS_DIR || path.join(root, "build"));

function findChromium() {
  if (process.env.NAMEQUILT_CHROMIUM) return process.env.NAMEQUILT_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("chromium not found on PATH (or set NAMEQUILT_CHROMIUM)");
}

// The flags for a closed network: no background connections, no updates.
async function launchBrowser() {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

// A static server of the page's folder on a free loopback port.
async function startServer() {
  const server = spawn("python3", ["-m", "http.server", "0", "--bind", "127.0.0.1",
    "--directory", pageDir], { stdio: ["ignore", "pipe", "pipe"] });
  const port = await new Promise((resolve, reject) => {
    let seen = "";
    const look = (chunk) => {
      seen += chunk;
      const match = seen.match(/port (\d+)/);
      if (match) resolve(Number(match[1]));
    };
    server.stdout.on("data", look);
    server.stderr.on("data", look);
    server.on("exit", (code) => reject(new Error("http.server ended: " + code + " " + seen)));
    setTimeout(() => reject(new Error("http.server did not start: " + seen)), 10000);
  });
  return { url: `http://127.0.0.1:${port}/index.html`, stop: () => server.kill() };
}

function fileUrl() {
  return "file://" + path.join(pageDir, "index.html");
}

async function openPage(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1200 }, deviceScaleFactor: 1 });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error));
  await page.goto(url);
  await page.waitForFunction(() => window.namequiltPage && namequiltPage.ready);
  page.errors = errors;
  return page;
}

// Opens a file through the file picker, as a user chooses one.
async function chooseFile(page, file) {
  await page.setInputFiles("#file", file);
  await page.waitForFunction((name) => (namequiltPage.opened && namequiltPage.opened.name === name) ||
      (namequiltPage.failure && document.querySelector("#refusal h2").textContent === name),
      path.basename(file));
}

// Drops a file on the page, as a user drags one there.
async function dropFile(page, name, bytes) {
  const transfer = await page.evaluateHandle(({ name, data }) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array(data)], name));
    return transfer;
  }, { name, data: Array.from(bytes) });
  await page.dispatchEvent("body", "drop", { dataTransfer: transfer });
  await page.waitForFunction((name) => (namequiltPage.opened && namequiltPage.opened.name === name) ||
      (namequiltPage.failure && document.querySelector("#refusal h2").textContent === name), name);
}

function tool(name, args) {
  return execFileSync(path.join(toolsDir, name), args, { encoding: "utf8" });
}

// A tool's failure: its status and what it printed.
function toolFailure(name, args) {
  try {
    execFileSync(path.join(toolsDir, name), args, { stdio: "pipe" });
  } catch (error) {
    return { status: error.status, output: error.stdout.toString() + error.stderr.toString() };
  }
  throw new Error(name + " did not fail");
}

module.exports = { root, pageDir, toolsDir, launchBrowser, startServer, fileUrl, openPage,
  chooseFile, dropFile, tool, toolFailure };
