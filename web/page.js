// The page: reads a dropped or chosen file, hands its bytes to the core
// (namequilt.js, the tools' own code built for WebAssembly) and shows what
// the core answers. Every rule (what a file is, how it is listed, how a cell
// is drawn) is the core's; this script only places the answers on the page.
"use strict";

// What the page shows, kept where a test can read it.
var namequiltPage = {
  ready: false,
  opened: null,   // the core's answer to the last file opened
  failure: null,  // the failure that file met, if any
  view: 0,        // 0 the whole listing, 1 the machine's screen
  lower: false,   // the lower/upper case set
  views: [null, null],  // the core's listing of each view in the current set
  pictures: [null, null],
};

var Module = {
  onRuntimeInitialized: function () {
    namequiltPage.ready = true;
    document.getElementById("loading").hidden = true;
  },
};

function heap() {
  return Module.HEAPU8 || HEAPU8;
}

function callCore(name, args) {
  var pointer = Module["_" + name].apply(null, args);
  return JSON.parse(Module.UTF8ToString(pointer));
}

function openBytes(bytes, name) {
  var data = Module._malloc(Math.max(bytes.length, 1));
  heap().set(bytes, data);
  var nameSize = Module.lengthBytesUTF8(name) + 1;
  var namePointer = Module._malloc(nameSize);
  Module.stringToUTF8(name, namePointer, nameSize);
  var answer = callCore("nq_open", [data, bytes.length, namePointer]);
  Module._free(data);
  Module._free(namePointer);
  return answer;
}

// Lists both views in the current set; each is drawn when it is first shown.
function listViews() {
  for (var view = 0; view < 2; ++view) {
    var listed = callCore("nq_list", [view, namequiltPage.lower ? 1 : 0]);
    if (!listed.failure) {
      var start = Module._nq_cells(view);
      listed.cells = Array.from(heap().subarray(start, start + listed.rows * listed.columns * 3));
    }
    namequiltPage.views[view] = listed;
    namequiltPage.pictures[view] = null;
  }
}

function picture(view) {
  if (!namequiltPage.pictures[view]) {
    var size = callCore("nq_draw", [view]);
    var bytes = size.width * size.height * 4;
    var start = Module._nq_picture();
    var pixels = new ImageData(
        new Uint8ClampedArray(heap().slice(start, start + bytes).buffer), size.width, size.height);
    namequiltPage.pictures[view] = { pixels: pixels, scale: size.scale };
  }
  return namequiltPage.pictures[view];
}

function element(tag, className, text) {
  var made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function show(id, shown) {
  document.getElementById(id).hidden = !shown;
}

function clearChildren(id) {
  var node = document.getElementById(id);
  while (node.firstChild) node.removeChild(node.firstChild);
  return node;
}

// A failure beside what it concerns: the art's cell where the core names a
// row and a cell, the file otherwise.
function showRefusal(failure, name) {
  var box = clearChildren("refusal");
  box.appendChild(element("h2", "", name));
  if (failure.row > 0 && failure.cell > 0) {
    var grid = element("div", "art-grid");
    for (var row = 1; row <= failure.row; ++row) {
      grid.appendChild(element("span", "row-label", String(row)));
      for (var cell = 1; cell <= 16; ++cell) {
        var marked = row === failure.row && cell === failure.cell;
        var square = element("span", marked ? "cell refused" : "cell");
        square.dataset.row = row;
        square.dataset.cell = cell;
        grid.appendChild(square);
      }
      grid.appendChild(row === failure.row ? element("span", "refusal-text", failure.text)
                                           : element("span"));
    }
    box.appendChild(grid);
  } else {
    box.appendChild(element("p", "refusal-text", failure.text));
  }
  show("refusal", true);
}

function showOpened(answer) {
  document.getElementById("opened-name").textContent = answer.name;
  document.getElementById("opened-kind").textContent = answer.kind === "disk"
      ? "A disk image."
      : "Art (" + answer.format + "), laid onto a blank 35-track disk as namequilt-compose --blank does.";
  var notices = clearChildren("notices");
  (answer.notices || []).forEach(function (line) { notices.appendChild(element("li", "", line)); });
  var check = clearChildren("check-lines");
  if (answer.check) {
    answer.check.differences.forEach(function (difference) {
      check.appendChild(element("li", difference.meant ? "meant" : "", difference.text));
    });
    answer.check.notes.forEach(function (note) { check.appendChild(element("li", "note", note)); });
  }
  show("check", !!answer.check && check.childNodes.length > 0);
  show("opened", true);
}

// Draws the chosen view, and beside it the link that ended the listing early.
function draw() {
  var listed = namequiltPage.views[namequiltPage.view];
  var beside = clearChildren("beside");
  show("explain", false);
  show("screen-area", !!listed && !listed.failure);
  if (!listed) return;
  if (listed.failure) {
    showRefusal(listed.failure, namequiltPage.opened.name);
    return;
  }
  var drawn = picture(namequiltPage.view);
  var canvas = document.getElementById("screen");
  canvas.width = drawn.pixels.width;
  canvas.height = drawn.pixels.height;
  canvas.style.width = drawn.pixels.width * drawn.scale + "px";
  canvas.style.height = drawn.pixels.height * drawn.scale + "px";
  canvas.getContext("2d").putImageData(drawn.pixels, 0, 0);
  if (listed.bad_link) {
    var note = element("div", "beside-note bad-link", listed.bad_link);
    note.style.top = (listed.picture.text_top + (listed.rows - 1) * listed.picture.cell) + "px";
    beside.appendChild(note);
  }
  if (listed.explanation !== undefined) {
    document.getElementById("explanation").textContent = listed.explanation;
    show("explain", true);
  }
}

function openFile(bytes, name) {
  show("refusal", false);
  namequiltPage.views = [null, null];
  namequiltPage.pictures = [null, null];
  var answer = openBytes(bytes, name);
  namequiltPage.opened = answer.failure ? null : answer;
  namequiltPage.failure = answer.failure || null;
  if (answer.failure) {
    show("opened", false);
    show("check", false);
    show("screen-area", false);
    show("explain", false);
    showRefusal(answer.failure, name);
    return;
  }
  showOpened(answer);
  // Art drawn in the lower/upper case set is shown in it.
  if (answer.lower_set) setChoice("set", 1);
  namequiltPage.lower = choice("set") === 1;
  listViews();
  draw();
}

function choice(name) {
  return Number(document.querySelector("input[name=" + name + "]:checked").value);
}

function setChoice(name, value) {
  document.querySelector("input[name=" + name + "][value='" + value + "']").checked = true;
}

function readFile(file) {
  var reader = new FileReader();
  reader.onload = function () { openFile(new Uint8Array(reader.result), file.name); };
  reader.readAsArrayBuffer(file);
}

document.getElementById("file").addEventListener("change", function (event) {
  if (event.target.files.length > 0) readFile(event.target.files[0]);
});

document.getElementById("views").addEventListener("change", function () {
  namequiltPage.view = choice("view");
  draw();
});

document.getElementById("sets").addEventListener("change", function () {
  namequiltPage.lower = choice("set") === 1;
  if (!namequiltPage.opened) return;
  listViews();
  draw();
});

document.addEventListener("dragover", function (event) {
  event.preventDefault();
  document.body.classList.add("dragging");
});
document.addEventListener("dragleave", function () {
  document.body.classList.remove("dragging");
});
document.addEventListener("drop", function (event) {
  event.preventDefault();
  document.body.classList.remove("dragging");
  if (event.dataTransfer.files.length > 0) readFile(event.dataTransfer.files[0]);
});
