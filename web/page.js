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
  // The editor: its rows (an art row's settings and characters, or a
  // file's or link's line as the typed art has it), header and ID as typed
  // (null: the disk's own), and the core's answer to the last composing.
  edit: { rows: [], header: null, id: null },
  composed: null,
  undo: [],
  redo: [],
  cursor: null,  // the row typed on and where: {row, at (a text offset), escape}
  inserting: false,  // typing inserts rather than overwrites
  pieces: [],    // each row's pieces as the core reads them
  headerPieces: {},    // the header's and the ID's
  headerCursor: null,  // {line: "header" or "id", at, escape}
  current: null, // the index of the row the settings panel sets
  zoom: 0,       // device pixels to a C64 pixel of the listing; 0: the most that fit
  brush: null,   // the palette's glyph or code that painting writes, as typed
  selected: null,  // the rows selected: {anchor, from, to}
  clipboard: null, // the typed art last copied
  painting: false,  // a click or drag on the listing paints with the brush
};

var Module = {
  onRuntimeInitialized: function () {
    namequiltPage.ready = true;
    fillTypeChoices();
    sizeGlyphs();
    document.getElementById("loading").hidden = true;
    newDisk();
  },
};

function heap() {
  return Module.HEAPU8 || HEAPU8;
}

function callCore(name, args) {
  var pointer = Module["_" + name].apply(null, args);
  return JSON.parse(Module.UTF8ToString(pointer));
}

// Memory the page asks of the core, checked: a request the core cannot meet
// is refused with the core's words, and nothing is written into it.
function PageRefusal(failure) {
  this.failure = failure;
}

function allocate(size) {
  var pointer = Module._malloc(Math.max(size, 1));
  if (!pointer) throw new PageRefusal(callCore("nq_out_of_memory", [size]).failure);
  return pointer;
}

// A string handed to the core, as UTF-8 in memory the caller frees.
function coreString(text) {
  var size = Module.lengthBytesUTF8(text) + 1;
  var pointer = allocate(size);
  Module.stringToUTF8(text, pointer, size);
  return pointer;
}

// Calls `step` with the answer to a request that may be refused for memory.
function refusedOr(step) {
  try {
    return step();
  } catch (error) {
    if (error instanceof PageRefusal) return { failure: error.failure };
    throw error;
  }
}

function openBytes(bytes, name) {
  return refusedOr(function () {
    var namePointer = coreString(name);
    var optionsPointer, data;
    try {
      optionsPointer = coreString(JSON.stringify(readingOptions()));
      data = allocate(bytes.length);
    } catch (error) {
      Module._free(namePointer);
      if (optionsPointer) Module._free(optionsPointer);
      throw error;
    }
    heap().set(bytes, data);
    var answer = callCore("nq_open", [data, bytes.length, namePointer, optionsPointer]);
    Module._free(data);
    Module._free(namePointer);
    Module._free(optionsPointer);
    return answer;
  });
}

// How an editor file or a picture is read (--frame, --area, --reverse), as
// the "Read the file" box says: the core takes them or says why not.
function readingOptions() {
  var frame = document.getElementById("read-frame").value;
  return { frame: frame === "" ? null : Number(frame),
    area: document.getElementById("read-area").value.trim(),
    reverse: document.getElementById("read-reverse").value };
}

// The last file read, to read again with other options.
var lastFile = null;
document.getElementById("read-again").addEventListener("click", function () {
  if (lastFile) decodePicture(lastFile.blob).then(function () {
    openFile(lastFile.bytes, lastFile.name);
  });
});

// The core's refusal of a file by its size alone, before it is read.
function sizeRefusal(size, name) {
  return refusedOr(function () {
    var namePointer = coreString(name);
    var answer = callCore("nq_file_size", [size, namePointer]);
    Module._free(namePointer);
    return answer.failure ? answer : null;
  });
}

// Each view is listed when it is first wanted after a change, and drawn when
// it is first shown: a keystroke lists and draws the view on screen within
// the frame, the other one after it.
function listView(view) {
  var listed = callCore("nq_list", [view, namequiltPage.lower ? 1 : 0]);
  if (!listed.failure) {
    var start = Module._nq_cells(view);
    listed.cells = Array.from(heap().subarray(start, start + listed.rows * listed.columns * 3));
    var sources = Module._nq_cell_sources(view);
    listed.sources = new Int16Array(heap().slice(sources, sources + listed.rows * listed.columns * 4).buffer);
  }
  return listed;
}

var listedViews = [null, null];  // undefined: to be listed when wanted
[0, 1].forEach(function (view) {
  Object.defineProperty(namequiltPage.views, view, {
    enumerable: true,
    get: function () {
      if (listedViews[view] === undefined) listedViews[view] = listView(view);
      return listedViews[view];
    },
    set: function (value) { listedViews[view] = value; },
  });
});

function listViews() {
  for (var view = 0; view < 2; ++view) {
    listedViews[view] = undefined;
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
      : answer.kind === "new" ? "A blank 35-track disk, as namequilt-compose --blank starts."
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
  var drawn = drawCanvas("screen", namequiltPage.view);
  drawOther();
  if (listed.bad_link) {
    var note = element("div", "beside-note bad-link", listed.bad_link);
    // As a share of the listing's height, which the box beside it has: a
    // narrow window shows the canvas smaller.
    note.style.top = 100 * (listed.picture.text_top + (listed.rows - 1) * listed.picture.cell) /
      (drawn.pixels.height * drawn.scale) + "%";
    beside.appendChild(note);
  }
  if (listed.explanation !== undefined) {
    document.getElementById("explanation").textContent = listed.explanation;
    show("explain", true);
  }
  showCheckMarks();
  return drawn;
}

// The listing's cell under a point of the canvas: its row and column on the
// screen, the listed entry and the byte of its name that put it there (-1:
// none), as the core traced them.
function cellAt(event) {
  var listed = namequiltPage.views[namequiltPage.view];
  var canvas = document.getElementById("screen");
  if (!listed || !listed.sources) return null;
  var box = canvas.getBoundingClientRect();
  var drawn = picture(namequiltPage.view);
  var x = (event.clientX - box.left) * canvas.width / box.width;
  var y = (event.clientY - box.top) * canvas.height / box.height;
  var cellPixels = listed.picture.cell / drawn.scale;
  var column = Math.floor((x - listed.picture.text_left / drawn.scale) / cellPixels);
  var row = Math.floor((y - listed.picture.text_top / drawn.scale) / cellPixels);
  if (column < 0 || column >= listed.columns || row < 0 || row >= listed.rows) return null;
  var at = row * listed.columns + column;
  return { row: row, column: column, entry: listed.sources[2 * at], byte: listed.sources[2 * at + 1] };
}

// The screen rows that show a listed entry's name.
function screenRowsOf(entry) {
  var listed = namequiltPage.views[namequiltPage.view];
  var rows = [];
  if (!listed || !listed.sources) return rows;
  for (var row = 0; row < listed.rows; ++row) {
    for (var column = 0; column < listed.columns; ++column) {
      if (listed.sources[2 * (row * listed.columns + column)] === entry) {
        rows.push(row);
        break;
      }
    }
  }
  return rows;
}

// --check's words on the listing: each cell of an art row that the machine
// shows otherwise than drawn is outlined, where the core's check places it,
// with the words under the first; a row that differs as a whole (its name
// moved or gone) is outlined where its name stands.
function showCheckMarks() {
  var marks = clearChildren("marks");
  var answer = namequiltPage.composed;
  var listed = namequiltPage.views[namequiltPage.view];
  if (!answer || answer.failure || !answer.check || !listed || !listed.sources) return;
  var canvas = document.getElementById("screen");
  var drawn = picture(namequiltPage.view);
  var unit = Number(canvas.dataset.zoom) / (window.devicePixelRatio || 1);  // CSS pixels a C64 pixel
  var cellPixels = listed.picture.cell / drawn.scale;
  var artRows = [];
  namequiltPage.edit.rows.forEach(function (row, index) {
    if (row.line === undefined || row.link) artRows.push(index);
  });
  answer.check.differences.forEach(function (difference) {
    var entry = artRows[difference.row - 1];
    var rows = screenRowsOf(entry);
    if (entry === undefined || rows.length === 0) return;
    var mark = function (row, column, columns, height) {
      var box = element("div", "check-mark" + (difference.meant ? " meant" : ""));
      box.style.left = (listed.picture.text_left / drawn.scale + column * cellPixels) * unit + "px";
      box.style.top = (listed.picture.text_top / drawn.scale + row * cellPixels) * unit + "px";
      box.style.width = columns * cellPixels * unit + "px";
      box.style.height = height * cellPixels * unit + "px";
      box.dataset.entry = entry;
      marks.appendChild(box);
      return box;
    };
    var boxes = (difference.columns || []).length === 0 || difference.screen_row < 0
        ? [mark(rows[0], 0, listed.columns, rows.length)]
        : difference.columns.map(function (column) {
          var box = mark(difference.screen_row, difference.screen_column + column - 1, 1, 1);
          box.dataset.column = column;
          return box;
        });
    boxes[0].appendChild(element("div", "check-words", difference.text));
  });
}

// ---- Drawing on the listing -----------------------------------------------
// A click on a cell of a name puts the cursor on the byte of the row that the
// cell shows; with the brush on, the palette's glyph is written there, by
// click and by drag, each stroke one step of undo.
var stroke = null;
function paintAt(event) {
  var cell = cellAt(event);
  if (!cell || cell.entry < 0) return;
  var key = cell.entry + ":" + cell.byte;
  if (stroke && stroke.last === key) return;
  var row = namequiltPage.edit.rows[cell.entry];
  if (!row) return;
  var starts = pieceStarts(cell.entry);
  var at = starts[Math.min(cell.byte, starts.length - 1)];
  if (namequiltPage.painting && namequiltPage.brush !== null && row.line === undefined) {
    namequiltPage.cursor = { row: cell.entry, at: at, escape: false };
    typeAt(cell.entry, namequiltPage.brush, stroke && stroke.painted);
    if (stroke) stroke.painted = true;
  } else {
    focusRow(cell.entry, Math.min(cell.byte, starts.length - 1));
  }
  if (stroke) stroke.last = key;
}

document.getElementById("screen").addEventListener("mousedown", function (event) {
  if (event.button !== 0) return;
  event.preventDefault();
  stroke = { last: null, painted: false };
  paintAt(event);
  var item = namequiltPage.cursor && document.querySelectorAll("#rows .row")[namequiltPage.cursor.row];
  if (item) item.querySelector(".row-text").focus({ preventScroll: true });
});
document.getElementById("screen").addEventListener("mousemove", function (event) {
  if (stroke && (event.buttons & 1) && namequiltPage.painting) paintAt(event);
});
document.addEventListener("mouseup", function () { stroke = null; });

// The other view, below the one shown: after the frame that shows this one.
var otherPending = false;
function drawOther() {
  if (otherPending) return;
  otherPending = true;
  setTimeout(function () {
    otherPending = false;
    var other = namequiltPage.views[1 - namequiltPage.view];
    if (other && !other.failure) drawCanvas("screen-other", 1 - namequiltPage.view);
  }, 0);
}

// Draws a view's picture on a canvas at the picture's scale.
function drawCanvas(id, view) {
  var drawn = picture(view);
  var canvas = document.getElementById(id);
  canvas.width = drawn.pixels.width;
  canvas.height = drawn.pixels.height;
  canvas.getContext("2d").putImageData(drawn.pixels, 0, 0);
  sizeCanvas(canvas);
  return drawn;
}

// The zoom: C64 pixels to whole device pixels, the most that fit the room
// beside the rows when the choice is "fit" (0).
// The room is measured when the window changes, not at every drawing: a
// measure then would lay out the whole page first.
var listingRoom = null;
function zoomFor(canvas) {
  if (namequiltPage.zoom > 0) return namequiltPage.zoom;
  var ratio = window.devicePixelRatio || 1;
  if (!listingRoom) listingRoom = document.getElementById("screen-area").clientWidth;
  return Math.max(1, Math.floor(listingRoom * ratio / canvas.width));
}

// A canvas shown at a whole number of device pixels to each of its pixels.
function sizeCanvas(canvas) {
  var ratio = window.devicePixelRatio || 1;
  var zoom = zoomFor(canvas);
  canvas.style.width = canvas.width * zoom / ratio + "px";
  canvas.style.height = canvas.height * zoom / ratio + "px";
  canvas.dataset.zoom = zoom;
  if (canvas.id === "screen") document.getElementById("zoom-shown").textContent = zoom + "\u00d7";
}

function sizeCanvases() {
  listingRoom = null;
  sizeGlyphs();
  snapRows();
  ["screen", "screen-other"].forEach(function (id) {
    var canvas = document.getElementById(id);
    if (canvas.width > 0) sizeCanvas(canvas);
  });
}

window.addEventListener("resize", sizeCanvases);
document.getElementById("zoom").addEventListener("change", function (event) {
  namequiltPage.zoom = Number(event.target.value);
  sizeCanvases();
});

// A refused file leaves the page as it was: the disk and the rows being
// edited stay, and the refusal stands above them.
function refuseFile(failure, name) {
  namequiltPage.failure = failure;
  showRefusal(failure, name);
}

function openFile(bytes, name) {
  show("refusal", false);
  var answer = openBytes(bytes, name);
  if (answer.failure) {
    refuseFile(answer.failure, name);
    return;
  }
  namequiltPage.views[0] = namequiltPage.views[1] = null;
  namequiltPage.pictures = [null, null];
  namequiltPage.opened = answer;
  namequiltPage.failure = null;
  opened(answer);
}

function opened(answer) {
  showOpened(answer);
  // Art drawn in the lower/upper case set is shown in it.
  if (answer.lower_set) setChoice("set", 1);
  namequiltPage.lower = choice("set") === 1;
  startEditor();
  listViews();
  draw();
}

function newDisk() {
  show("refusal", false);
  var answer = callCore("nq_new", []);
  namequiltPage.opened = answer;
  namequiltPage.failure = null;
  opened(answer);
}

function choice(name) {
  return Number(document.querySelector("input[name=" + name + "]:checked").value);
}

function setChoice(name, value) {
  document.querySelector("input[name=" + name + "][value='" + value + "']").checked = true;
}

// A decoded picture's pixels as the file has them, alpha included. A 2D
// canvas keeps its pixels premultiplied, which loses the colour of a pixel
// that is not opaque; a WebGL texture read back keeps them as they are. The
// 2D canvas serves where WebGL cannot take the picture.
function bitmapPixels(bitmap) {
  var width = bitmap.width, height = bitmap.height;
  var gl = element("canvas").getContext("webgl", { premultipliedAlpha: false });
  if (gl && width <= gl.getParameter(gl.MAX_TEXTURE_SIZE) &&
      height <= gl.getParameter(gl.MAX_TEXTURE_SIZE)) {
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    gl.bindFramebuffer(gl.FRAMEBUFFER, gl.createFramebuffer());
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D,
      gl.getParameter(gl.TEXTURE_BINDING_2D), 0);
    if (gl.getError() === gl.NO_ERROR &&
        gl.checkFramebufferStatus(gl.FRAMEBUFFER) === gl.FRAMEBUFFER_COMPLETE) {
      // The texture's first row is the picture's top row, read back first.
      var read = new Uint8Array(width * height * 4);
      gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, read);
      if (gl.getError() === gl.NO_ERROR) return read;
    }
  }
  var canvas = element("canvas");
  canvas.width = width;
  canvas.height = height;
  var context = canvas.getContext("2d", { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  return context.getImageData(0, 0, width, height).data;
}

// The browser decodes a picture, if the file is one, with the file's own
// pixels (no colour conversion, no premultiplied alpha), and hands them to
// the core, whose picture reader takes them when the file is a PNG and
// composes what is not opaque as the tools do.
function decodePicture(file) {
  if (typeof createImageBitmap !== "function") return Promise.resolve();
  return createImageBitmap(file, { colorSpaceConversion: "none", premultiplyAlpha: "none" })
    .then(function (bitmap) {
      var canvas = { width: bitmap.width, height: bitmap.height };
      var pixels = bitmapPixels(bitmap);
      bitmap.close();
      refusedOr(function () {
        var pointer = allocate(pixels.length);
        heap().set(pixels, pointer);
        callCore("nq_decoded_picture", [pointer, canvas.width, canvas.height]);
        Module._free(pointer);
      });
    }, function () { /* not a picture the browser decodes: the core says what it is */ });
}

// A file too big for the page is refused by its size, before it is read.
function readFile(file) {
  show("refusal", false);
  var refused = sizeRefusal(file.size, file.name);
  if (refused) {
    refuseFile(refused.failure, file.name);
    return;
  }
  var reader = new FileReader();
  reader.onload = function () {
    var bytes = new Uint8Array(reader.result);
    lastFile = { bytes: bytes, name: file.name, blob: file };
    decodePicture(file).then(function () { openFile(bytes, file.name); });
  };
  reader.onerror = function () {
    refuseFile({ text: String(reader.error && reader.error.message || reader.error) + "\n" },
      file.name);
  };
  reader.readAsArrayBuffer(file);
}

document.getElementById("file").addEventListener("change", function (event) {
  if (event.target.files.length > 0) readFile(event.target.files[0]);
});

// The 1571's mode for a D71, as --double-sided: the disk listed and the
// rows composed again in it.
document.getElementById("double-sided").addEventListener("change", function (event) {
  callCore("nq_double_sided", [event.target.checked ? 1 : 0]);
  if (!namequiltPage.opened) return;
  if (namequiltPage.composed) {
    compose();
  } else {
    listViews();
    draw();
  }
});

document.getElementById("views").addEventListener("change", function () {
  namequiltPage.view = choice("view");
  draw();
});

document.getElementById("sets").addEventListener("change", function () {
  namequiltPage.lower = choice("set") === 1;
  if (!namequiltPage.opened) return;
  // The same disk typed in the other set: the rows are read again from it.
  if (!namequiltPage.composed || !namequiltPage.composed.failure) {
    var rows = callCore("nq_rows", [namequiltPage.lower ? 1 : 0]).rows;
    if (namequiltPage.composed) remember();
    namequiltPage.edit.rows = rows;
  }
  showPalette();
  if (namequiltPage.composed) {
    compose();
  } else {
    showRows();
    listViews();
    draw();
  }
});

document.addEventListener("dragover", function (event) {
  event.preventDefault();
  if (Array.from(event.dataTransfer.types).indexOf("Files") >= 0) {
    document.body.classList.add("dragging");
  }
});
document.addEventListener("dragleave", function () {
  document.body.classList.remove("dragging");
});
document.addEventListener("drop", function (event) {
  event.preventDefault();
  document.body.classList.remove("dragging");
  if (event.dataTransfer.files.length > 0) readFile(event.dataTransfer.files[0]);
});

// ---- The editor ----------------------------------------------------------
// The rows are the typed art, one per line; every change hands the whole art,
// the header and the ID to the core, which composes them onto the starting
// disk as namequilt-compose does, and both views are listed and drawn again.

// The file types a row may take, as the core names them ("" is the default).
var kTypes = [""];

function fillTypeChoices() {
  var facts = callCore("nq_facts", []);
  kTypes = [""].concat(facts.types);
  var type = document.getElementById("row-type");
  type.querySelector('option[value=""]').textContent = "type as the default (" + facts.default_type + ")";
  facts.types.forEach(function (name) {
    type.appendChild(element("option", "", name));
  });
}

function startEditor() {
  var answer = callCore("nq_rows", [namequiltPage.lower ? 1 : 0]);
  namequiltPage.edit = { rows: answer.rows || [], header: null, id: null };
  namequiltPage.disk = { header: answer.header, id: answer.id };
  namequiltPage.composed = null;
  namequiltPage.undo = [];
  namequiltPage.redo = [];
  namequiltPage.cursor = null;
  namequiltPage.selected = null;
  namequiltPage.current = null;
  namequiltPage.headerCursor = null;
  document.getElementById("reclaim").checked = false;
  document.getElementById("extend").checked = false;
  showPalette();
  showRows();
  show("editor", true);
}

function snapshot() {
  return JSON.stringify(namequiltPage.edit);
}

// Keeps the state before a change, for undo.
function remember() {
  namequiltPage.undo.push(snapshot());
  namequiltPage.redo = [];
}

function undo(steps, other) {
  if (steps.length === 0) return;
  var focused = rowIndexOf(document.activeElement);
  other.push(snapshot());
  namequiltPage.edit = JSON.parse(steps.pop());
  document.getElementById("reclaim").checked = !!namequiltPage.edit.reclaim;
  document.getElementById("extend").checked = !!namequiltPage.edit.extend;
  showRows();
  compose();
  if (focused >= 0) focusRow(Math.min(focused, namequiltPage.edit.rows.length - 1));
}

function compose() {
  var edit = namequiltPage.edit;
  var request = JSON.stringify({ rows: edit.rows, lower: namequiltPage.lower,
    header: edit.header, id: edit.id, reclaim: !!edit.reclaim, extend: !!edit.extend });
  var answer = refusedOr(function () {
    var pointer = coreString(request);
    var composed = callCore("nq_compose", [pointer]);
    Module._free(pointer);
    return composed;
  });
  namequiltPage.composed = answer;
  showRowNotes();
  if (!answer.failure) {
    listViews();
    draw();
  }
  return answer;
}

// A change to the rows: kept for undo, then composed.
function change(edit, rebuild, sameStep) {
  if (!sameStep) remember();
  edit(namequiltPage.edit);
  if (rebuild) showRows();
  compose();
}

function rowLabel(index) {
  return String(index + 1);
}

function escapeHtml(text) {
  return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
      .replace(/"/g, "&quot;");
}

// The words that say an art row's own settings beside it.
function settingsSummary(row) {
  var words = [];
  if (row.type) words.push(row.type);
  if (row.blocks !== null && row.blocks !== undefined) words.push(row.blocks + " blocks");
  ["locked", "open", "nocheck"].forEach(function (name) { if (row[name]) words.push(name); });
  if (row.start) words.push("start " + row.start);
  return words.join(", ");
}

// The rows as one piece of HTML: a tall directory is many rows, which the
// browser parses at once far faster than it takes them one by one. Each row
// shows its pieces as the core reads them: a character as its C64 glyph, a
// control code or a byte without a character as its mark, and what the core
// refuses as it was typed. A row's settings are set in the panel for the row
// with the cursor (see showSettings); the rows' events are taken on the list.
function showRows() {
  var rows = namequiltPage.edit.rows;
  var texts = rows.map(function (row) {
    return row.line === undefined ? row.text : row.name === null || row.name === undefined ? "" : row.name;
  });
  namequiltPage.pieces = readPieces(texts);
  var html = [];
  rows.forEach(function (row, index) {
    html.push(rowHtml(row, index));
  });
  document.getElementById("rows").innerHTML = html.join("");
  showRowNotes();
  showSettings();
  snapRows();
}

// The rows start on a whole device pixel, and each row is a whole number
// of pixels high: every glyph of every row stands on whole pixels.
var snapPending = false;
function snapRows() {
  if (snapPending) return;
  snapPending = true;
  requestAnimationFrame(function () {
    snapPending = false;
    snapRowsNow();
  });
}

function snapRowsNow() {
  var rows = document.getElementById("rows");
  var ratio = window.devicePixelRatio || 1;
  rows.style.paddingTop = "0px";
  var top = (rows.getBoundingClientRect().top + window.scrollY) * ratio;
  rows.style.paddingTop = (Math.ceil(top - 1e-6) - top) / ratio + "px";
}

function rowHtml(row, index) {
  var label = rowLabel(index);
  if (row.line !== undefined) {
    var kind = row.link ? "link" : "file";
    var name = row.name === null || row.name === undefined
        ? '<span class="mark" style="--cells:' + markCells(row.line) + '">' + escapeHtml(row.line) + "</span>"
        : '<span class="mark" style="--cells:' + markCells(kind) + '">' + kind + "</span>" +
          piecesHtml(namequiltPage.pieces[index], -1);
    return '<li class="row file-row' + selectedClass(index) + '" data-index="' + index +
      '"><span class="row-number" draggable="true" title="select (Shift: more), drag to move">' +
      label + '</span><span class="row-text fixed" tabindex="0" aria-label="row ' + label + ": " +
      escapeHtml(row.line) + '">' + name + '</span><span class="row-note"></span></li>';
  }
  var cursor = namequiltPage.cursor && namequiltPage.cursor.row === index ? namequiltPage.cursor.at : -1;
  return '<li class="row' + selectedClass(index) + '" data-index="' + index +
    '"><span class="row-number" draggable="true" title="select (Shift: more), drag to move">' + label +
    '</span><span class="row-text" data-field="text" tabindex="0" role="textbox" aria-label="row ' +
    label + '">' + piecesHtml(namequiltPage.pieces[index], cursor) + '</span><span class="row-summary">' +
    escapeHtml(settingsSummary(row)) + '</span><span class="row-note"></span></li>';
}

// Typed lines piece by piece, as the core reads them: each piece its text
// and the glyph it shows (null: a mark), the rest it refused as one piece.
function readPieces(texts) {
  var answer = refusedOr(function () {
    var pointer = coreString(JSON.stringify({ texts: texts, lower: namequiltPage.lower }));
    var read = callCore("nq_pieces", [pointer]);
    Module._free(pointer);
    return read;
  });
  return texts.map(function (text, index) {
    var row = answer.rows ? answer.rows[index] : { pieces: [], rest: text, refused: "" };
    var pieces = row.pieces.map(function (piece) {
      return { text: piece[0], glyph: piece[2] };
    });
    if (row.rest !== "") pieces.push({ text: row.rest, glyph: null, refused: true });
    return pieces;
  });
}

// The cells a mark takes in a row: its words at 11 pixels of a monospaced
// font (under 7 pixels a letter), in cells of 16.
function markCells(text) {
  return Math.max(1, Math.ceil((Array.from(text).length * 7 + 4) / 16));
}

// A glyph of the core's pictures: screen code, +128 reversed.
function glyphHtml(glyph) {
  return '<i class="g" style="--x:' + (glyph % 16) + ";--y:" + (glyph >> 4) + '"></i>';
}

// A line's pieces, each with the text offset it starts at; the cursor (a
// text offset, -1 for none) on the piece it stands on, or after the last.
function piecesHtml(pieces, cursor) {
  var html = [];
  var at = 0;
  pieces.forEach(function (piece) {
    var here = at === cursor ? " at" : "";
    if (piece.glyph !== null) {
      html.push('<i class="g' + here + '" data-at="' + at + '" style="--x:' + (piece.glyph % 16) +
        ";--y:" + (piece.glyph >> 4) + '"></i>');
    } else {
      html.push('<span class="mark' + (piece.refused ? " refused" : "") + here + '" data-at="' + at +
        '" style="--cells:' + markCells(piece.text) + '">' + escapeHtml(piece.text) + "</span>");
    }
    at += piece.text.length;
  });
  if (cursor >= 0) {
    html.push('<i class="end' + (cursor >= at ? " at" : "") + '" data-at="' + at + '"></i>');
  }
  return html.join("");
}

// Draws one row again after its text changed, keeping its focus.
function showRow(index) {
  var rows = namequiltPage.edit.rows;
  var item = document.querySelectorAll("#rows .row")[index];
  if (!item) return;
  namequiltPage.pieces[index] = readPieces([rows[index].text])[0];
  var focused = item.contains(document.activeElement);
  var made = document.createElement("template");
  made.innerHTML = rowHtml(rows[index], index);
  var fresh = made.content.firstChild;
  item.replaceWith(fresh);
  if (focused) fresh.querySelector(".row-text").focus({ preventScroll: true });
  showRowNotes();
}

// The settings panel shows the settings of the row with the caret; a file's
// row takes none.
function currentRow() {
  var index = namequiltPage.current;
  var row = index === null ? undefined : namequiltPage.edit.rows[index];
  return row && row.line === undefined ? row : null;
}

function showSettings() {
  var row = currentRow();
  var panel = document.getElementById("row-settings");
  panel.disabled = !row;
  document.getElementById("settings-row").textContent = row ? rowLabel(namequiltPage.current) : "none";
  var type = document.getElementById("row-type");
  var custom = type.querySelector("option.custom");
  if (custom) custom.remove();
  if (row && row.type && kTypes.indexOf(row.type) < 0) {
    var option = element("option", "custom", row.type);
    option.value = row.type;
    type.appendChild(option);
  }
  type.value = row && row.type ? row.type : "";
  document.getElementById("row-blocks").value =
      row && row.blocks !== null && row.blocks !== undefined ? String(row.blocks) : "";
  ["locked", "open", "nocheck"].forEach(function (name) {
    document.getElementById("row-" + name).checked = !!(row && row[name]);
  });
}

// ---- Typing on a row ----------------------------------------------------
// The cursor stands on a piece of the row (a text offset where one starts)
// or after the last. Typing overwrites the piece under the cursor, as on the
// machine; Insert switches to inserting. A "{" begins an escape, typed on
// until its "}"; the core says what the escape is.

function cursorOf(index) {
  var cursor = namequiltPage.cursor;
  return cursor && cursor.row === index ? cursor.at : 0;
}

// The offsets where the row's pieces start, and its end.
function pieceStarts(index) {
  var starts = [];
  var at = 0;
  (namequiltPage.pieces[index] || []).forEach(function (piece) {
    starts.push(at);
    at += piece.text.length;
  });
  starts.push(at);
  return starts;
}

function placeCursor(index, at) {
  namequiltPage.cursor = { row: index, at: at, escape: false };
  var item = document.querySelectorAll("#rows .row")[index];
  if (!item) return;
  item.querySelectorAll(".at").forEach(function (node) { node.classList.remove("at"); });
  if (!item.querySelector(".end")) {
    var text = item.querySelector(".row-text");
    var end = element("i", "end");
    end.dataset.at = pieceStarts(index).pop();
    text.appendChild(end);
  }
  var target = item.querySelector('[data-at="' + at + '"]') || item.querySelector(".end");
  target.classList.add("at");
}

// Writes `text` at the cursor: over the piece there, or inserted.
function typeAt(index, text, sameStep) {
  var row = namequiltPage.edit.rows[index];
  if (!row || row.line !== undefined) return;
  var cursor = namequiltPage.cursor && namequiltPage.cursor.row === index ? namequiltPage.cursor
      : { row: index, at: 0, escape: false };
  var old = row.text;
  var at = Math.min(cursor.at, old.length);
  var replaced = 0;
  if (!cursor.escape && !namequiltPage.inserting) {
    var starts = pieceStarts(index);
    var k = starts.indexOf(at);
    if (k >= 0 && k < starts.length - 1) replaced = starts[k + 1] - at;
  }
  var value = old.slice(0, at) + text + old.slice(at + replaced);
  var escape = cursor.escape ? text !== "}" : text === "{";
  namequiltPage.cursor = { row: index, at: at + text.length, escape: escape };
  change(function (edit) { edit.rows[index].text = value; }, false, sameStep);
  showRow(index);
}

// Takes out the piece before the cursor (backward) or under it; inside an
// escape being typed, a character.
function removePiece(index, backward) {
  var row = namequiltPage.edit.rows[index];
  if (!row || row.line !== undefined) return;
  var at = cursorOf(index);
  var starts = pieceStarts(index);
  var k = starts.indexOf(at);
  var from, to;
  if (k < 0 || (namequiltPage.cursor && namequiltPage.cursor.escape)) {
    if (backward && at === 0) return;
    from = backward ? at - 1 : at;
    to = from + 1;
  } else if (backward) {
    if (k === 0) return;
    from = starts[k - 1];
    to = at;
  } else {
    if (k === starts.length - 1) return;
    from = at;
    to = starts[k + 1];
  }
  var value = row.text.slice(0, from) + row.text.slice(to);
  var escape = !!(namequiltPage.cursor && namequiltPage.cursor.escape) && row.text[from] !== "{";
  namequiltPage.cursor = { row: index, at: from, escape: escape };
  change(function (edit) { edit.rows[index].text = value; }, false);
  showRow(index);
}

function moveCursor(index, by) {
  var starts = pieceStarts(index);
  var k = starts.indexOf(cursorOf(index));
  if (k < 0) k = starts.length - 1;
  placeCursor(index, starts[Math.max(0, Math.min(starts.length - 1, k + by))]);
}

// The piece the cursor is on, counted from the row's start.
function cursorPiece(index) {
  var k = pieceStarts(index).indexOf(cursorOf(index));
  return k < 0 ? 0 : k;
}

// Typed art pasted in at the cursor: its first line.
document.getElementById("rows").addEventListener("paste", function (event) {
  var index = rowIndexOf(event.target);
  if (index < 0) return;
  var text = event.clipboardData.getData("text/plain") || namequiltPage.clipboard || "";
  event.preventDefault();
  if (text !== "") pasteArt(text, index);
});

// A click on a row's piece puts the cursor there.
document.getElementById("rows").addEventListener("mousedown", function (event) {
  var index = rowIndexOf(event.target);
  if (index < 0 || event.target.dataset.at === undefined) return;
  placeCursor(index, Number(event.target.dataset.at));
});

document.getElementById("row-settings").addEventListener("keydown", function (event) {
  if (event.key !== "Escape" || namequiltPage.current === null) return;
  event.preventDefault();
  focusRow(namequiltPage.current);
});

// A setting of the current row changed in the panel.
document.getElementById("row-settings").addEventListener("change", function (event) {
  var field = event.target.dataset.field;
  var index = namequiltPage.current;
  if (!field || !currentRow()) return;
  var target = event.target;
  var value = field === "type" ? (target.value === "" ? null : target.value)
      : field === "blocks" ? (target.value === "" ? null : Number(target.value))
      : target.checked;
  change(function (edit) { edit.rows[index][field] = value; }, false);
  var summary = document.querySelectorAll("#rows .row")[index].querySelector(".row-summary");
  summary.textContent = settingsSummary(namequiltPage.edit.rows[index]);
});

// The composing's failure beside the row of its line, --check's words beside
// the art rows they concern (files take no art row; a link's line does).
// The header and ID in the C64's glyphs: as typed, or the disk's own.
function showHeader() {
  var edit = namequiltPage.edit;
  var texts = [headerText("header"), headerText("id")];
  var pieces = readPieces(texts);
  ["header", "id"].forEach(function (name, k) {
    namequiltPage.headerPieces[name] = pieces[k];
    var shown = document.getElementById(name + "-glyphs");
    var cursor = namequiltPage.headerCursor;
    shown.innerHTML = piecesHtml(pieces[k], cursor && cursor.line === name ? cursor.at : -1);
    shown.classList.toggle("own", edit[name] === null);
  });
}

// ---- The header and the ID, typed as the rows are ----------------------
// Each shows the disk's own until typed on; typing writes over the piece
// under the cursor, as on a row; "the disk's own" takes the typed one back.
function headerText(name) {
  var edit = namequiltPage.edit;
  var disk = namequiltPage.disk || { header: "", id: "" };
  return edit[name] !== null ? edit[name] : disk[name];
}

function headerStarts(name) {
  var starts = [];
  var at = 0;
  (namequiltPage.headerPieces[name] || []).forEach(function (piece) {
    starts.push(at);
    at += piece.text.length;
  });
  starts.push(at);
  return starts;
}

function setHeader(name, value, at, escape) {
  namequiltPage.headerCursor = { line: name, at: at, escape: escape };
  change(function (edit) { edit[name] = value; }, false);
}

function headerKey(name, event) {
  var text = headerText(name);
  var cursor = namequiltPage.headerCursor && namequiltPage.headerCursor.line === name
      ? namequiltPage.headerCursor : { line: name, at: 0, escape: false };
  var starts = headerStarts(name);
  var k = starts.indexOf(cursor.at);
  var key = event.key;
  if (event.ctrlKey || event.metaKey || event.altKey) return false;
  if (key === "Insert") {
    namequiltPage.inserting = !namequiltPage.inserting;
    document.getElementById("typing-mode").textContent =
        namequiltPage.inserting ? "inserting" : "overwriting";
    return true;
  }
  if (key === "ArrowLeft" || key === "ArrowRight" || key === "Home" || key === "End") {
    var to = key === "Home" ? 0 : key === "End" ? starts.length - 1
        : Math.max(0, Math.min(starts.length - 1, (k < 0 ? starts.length - 1 : k) + (key === "ArrowLeft" ? -1 : 1)));
    namequiltPage.headerCursor = { line: name, at: starts[to], escape: false };
    showHeader();
  } else if (key === "Backspace" || key === "Delete") {
    var from, end;
    if (k < 0 || cursor.escape) {
      from = key === "Backspace" ? cursor.at - 1 : cursor.at;
      end = from + 1;
    } else if (key === "Backspace") {
      if (k === 0) return true;
      from = starts[k - 1];
      end = cursor.at;
    } else {
      if (k === starts.length - 1) return true;
      from = cursor.at;
      end = starts[k + 1];
    }
    if (from < 0) return true;
    setHeader(name, text.slice(0, from) + text.slice(end), from, false);
  } else if (Array.from(key).length === 1) {
    var replaced = !cursor.escape && !namequiltPage.inserting && k >= 0 && k < starts.length - 1
        ? starts[k + 1] - cursor.at : 0;
    var escape = cursor.escape ? key !== "}" : key === "{";
    setHeader(name, text.slice(0, cursor.at) + key + text.slice(cursor.at + replaced),
      cursor.at + key.length, escape);
  } else {
    return false;
  }
  return true;
}

["header", "id"].forEach(function (name) {
  var line = document.getElementById(name + "-glyphs");
  line.addEventListener("keydown", function (event) {
    if (headerKey(name, event)) event.preventDefault();
  });
  line.addEventListener("focus", function () {
    if (!namequiltPage.headerCursor || namequiltPage.headerCursor.line !== name) {
      namequiltPage.headerCursor = { line: name, at: 0, escape: false };
      showHeader();
    }
  });
  line.addEventListener("mousedown", function (event) {
    if (event.target.dataset.at === undefined) return;
    namequiltPage.headerCursor = { line: name, at: Number(event.target.dataset.at), escape: false };
    setTimeout(showHeader, 0);
  });
  document.getElementById(name + "-own").addEventListener("click", function () {
    namequiltPage.headerCursor = null;
    setHeader(name, null, 0, false);
  });
});

function showRowNotes() {
  var items = document.querySelectorAll("#rows .row");
  showHeader();
  // The notices and warnings the tool would print, beside the disk.
  var notices = clearChildren("edit-notices");
  var composed = namequiltPage.composed;
  ((composed && !composed.failure && composed.notices) || []).forEach(function (line) {
    notices.appendChild(element("li", /warning/.test(line) ? "warning" : "", line));
  });
  items.forEach(function (item) {
    item.classList.remove("refused", "differs");
    item.querySelector(".row-note").textContent = "";
  });
  var answer = namequiltPage.composed;
  var general = clearChildren("edit-failure");
  if (!answer) return;
  if (answer.failure) {
    var item = answer.failure.line > 0 ? items[answer.failure.line - 1] : null;
    if (item) {
      item.classList.add("refused");
      item.querySelector(".row-note").textContent = answer.failure.text;
    } else {
      general.textContent = answer.failure.text;
    }
    return;
  }
  var artRows = [];
  namequiltPage.edit.rows.forEach(function (row, index) {
    if (row.line === undefined || row.link) artRows.push(index);
  });
  (answer.check ? answer.check.differences : []).forEach(function (difference) {
    var item = items[artRows[difference.row - 1]];
    if (!item) return;
    item.classList.add(difference.meant ? "meant" : "differs");
    var note = item.querySelector(".row-note");
    note.textContent = (note.textContent ? note.textContent + "\n" : "") + difference.text;
  });
}

// Focuses a row, with the cursor on its piece `piece` (the start when not given).
function focusRow(index, piece) {
  var item = document.querySelectorAll("#rows .row")[index];
  if (!item) return;
  var starts = pieceStarts(index);
  var at = starts[Math.min(piece === undefined ? 0 : piece, starts.length - 1)];
  namequiltPage.cursor = { row: index, at: at, escape: false };
  item.querySelector(".row-text").focus();
  placeCursor(index, at);
}

function addRow(at) {
  change(function (edit) {
    edit.rows.splice(at, 0, { type: null, blocks: null, locked: false, open: false,
      nocheck: false, start: null, text: "" });
  }, true);
  focusRow(at);
}

function removeRow(index) {
  if (namequiltPage.edit.rows[index].line !== undefined) return;  // files stay on the disk
  change(function (edit) { edit.rows.splice(index, 1); }, true);
  focusRow(Math.min(index, namequiltPage.edit.rows.length - 1));
}

function moveRow(index, by) {
  var to = index + by;
  if (to < 0 || to >= namequiltPage.edit.rows.length) return;
  change(function (edit) {
    var moved = edit.rows.splice(index, 1)[0];
    edit.rows.splice(to, 0, moved);
  }, true);
  focusRow(to);
}

// ---- Rows as a whole: selected, copied, cut, pasted and dragged -----------
// A click on a row's number selects it, Shift+click the rows up to it. The
// selection is copied as the typed art of its rows, as the saved art has
// them; pasted art goes in as rows below the row typed on. Cutting takes out
// the art rows and leaves the files, which stay on the disk. Dragging a
// row's number moves the row, or the selection it belongs to, files included;
// dropped on the remove target, the rows go as a cut takes them.

function selectedClass(index) {
  var selected = namequiltPage.selected;
  return selected && index >= selected.from && index <= selected.to ? " selected" : "";
}

function showSelection() {
  document.querySelectorAll("#rows .row").forEach(function (item, index) {
    item.classList.toggle("selected", selectedClass(index) !== "");
  });
}

function selectRows(index, extend) {
  var selected = namequiltPage.selected;
  var anchor = extend && selected ? selected.anchor : index;
  namequiltPage.selected = { anchor: anchor, from: Math.min(anchor, index), to: Math.max(anchor, index) };
  showSelection();
}

document.getElementById("rows").addEventListener("click", function (event) {
  if (!event.target.classList.contains("row-number")) return;
  var index = rowIndexOf(event.target);
  selectRows(index, event.shiftKey);
  var item = document.querySelectorAll("#rows .row")[index];
  item.querySelector(".row-text").focus({ preventScroll: true });
});

function selectedRows() {
  var selected = namequiltPage.selected;
  return selected ? namequiltPage.edit.rows.slice(selected.from, selected.to + 1) : [];
}

// The selection as typed art, from the core.
function rowsArt(rows) {
  var answer = refusedOr(function () {
    var pointer = coreString(JSON.stringify({ rows: rows, lower: namequiltPage.lower }));
    var art = callCore("nq_rows_art", [pointer]);
    Module._free(pointer);
    return art;
  });
  return answer.failure ? null : answer.art;
}

function copyRows(event) {
  if (!namequiltPage.selected || !document.getElementById("rows").contains(document.activeElement)) {
    return false;
  }
  var art = rowsArt(selectedRows());
  if (art === null) return false;
  namequiltPage.clipboard = art;
  if (event.clipboardData) event.clipboardData.setData("text/plain", art);
  event.preventDefault();
  return true;
}

document.addEventListener("copy", copyRows);
// Takes the art rows from..to out; the files among them stay on the disk.
function removeRows(from, to) {
  var art = namequiltPage.edit.rows.slice(from, to + 1).some(function (row) {
    return row.line === undefined;
  });
  if (!art) return;  // files only: nothing changes, nor a step of undo
  change(function (edit) {
    edit.rows = edit.rows.filter(function (row, index) {
      return index < from || index > to || row.line !== undefined;
    });
  }, true);
  namequiltPage.selected = null;
  showSelection();
  focusRow(Math.min(from, namequiltPage.edit.rows.length - 1));
}

document.addEventListener("cut", function (event) {
  if (!copyRows(event)) return;
  removeRows(namequiltPage.selected.from, namequiltPage.selected.to);
});

// Typed art of several lines goes in as rows below the row typed on (or the
// selection); one line is typed at the cursor.
function pasteArt(text, index) {
  var lines = text.replace(/\r?\n$/, "");
  if (lines.indexOf("\n") < 0 && text === lines) {
    typeAt(index, lines);
    return;
  }
  var answer = refusedOr(function () {
    var pointer = coreString(JSON.stringify({ art: text, lower: namequiltPage.lower }));
    var read = callCore("nq_art_rows", [pointer]);
    Module._free(pointer);
    return read;
  });
  if (answer.failure) {
    clearChildren("edit-failure").textContent = answer.failure.text;
    return;
  }
  var at = (namequiltPage.selected ? namequiltPage.selected.to : index) + 1;
  change(function (edit) {
    Array.prototype.splice.apply(edit.rows, [at, 0].concat(answer.rows));
  }, true);
  namequiltPage.selected = { anchor: at, from: at, to: at + answer.rows.length - 1 };
  showSelection();
  focusRow(at);
}

// Moves the rows from..to to stand before row `before` (of the rows as they are).
function moveRows(from, to, before) {
  if (before >= from && before <= to + 1) return;
  var count = to - from + 1;
  change(function (edit) {
    var moved = edit.rows.splice(from, count);
    var at = before > to ? before - count : before;
    Array.prototype.splice.apply(edit.rows, [at, 0].concat(moved));
  }, true);
  var at = before > to ? before - count : before;
  namequiltPage.selected = { anchor: at, from: at, to: at + count - 1 };
  showSelection();
  focusRow(at);
}

var draggedRows = null;
document.getElementById("rows").addEventListener("dragstart", function (event) {
  if (!event.target.classList || !event.target.classList.contains("row-number")) return;
  var index = rowIndexOf(event.target);
  var selected = namequiltPage.selected;
  draggedRows = selected && index >= selected.from && index <= selected.to
      ? { from: selected.from, to: selected.to } : { from: index, to: index };
  event.dataTransfer.effectAllowed = "move";
  event.dataTransfer.setData("text/plain", rowsArt(namequiltPage.edit.rows.slice(draggedRows.from,
    draggedRows.to + 1)) || "");
});

// The row a drop goes before: the one under the pointer, or the one after
// it when the pointer is in its lower half.
function dropBefore(event) {
  var item = event.target.closest ? event.target.closest("#rows .row") : null;
  if (!item) return namequiltPage.edit.rows.length;
  var box = item.getBoundingClientRect();
  var index = Number(item.dataset.index);
  return event.clientY > box.top + box.height / 2 ? index + 1 : index;
}

document.getElementById("rows").addEventListener("dragover", function (event) {
  if (!draggedRows) return;
  event.preventDefault();
  event.stopPropagation();
  var before = dropBefore(event);
  document.querySelectorAll("#rows .drop-before, #rows .drop-after").forEach(function (node) {
    node.classList.remove("drop-before", "drop-after");
  });
  var items = document.querySelectorAll("#rows .row");
  if (before < items.length) items[before].classList.add("drop-before");
  else if (items.length > 0) items[items.length - 1].classList.add("drop-after");
});

document.getElementById("rows").addEventListener("drop", function (event) {
  if (!draggedRows) return;
  event.preventDefault();
  event.stopPropagation();
  var dragged = draggedRows;
  draggedRows = null;
  moveRows(dragged.from, dragged.to, dropBefore(event));
});

// Rows dropped on the remove target go as a cut takes them, files staying.
var removeTarget = document.getElementById("remove-rows");
removeTarget.addEventListener("dragover", function (event) {
  if (!draggedRows) return;
  event.preventDefault();
  event.stopPropagation();
  event.dataTransfer.dropEffect = "move";
  removeTarget.classList.add("drop-here");
});
removeTarget.addEventListener("dragleave", function () { removeTarget.classList.remove("drop-here"); });
removeTarget.addEventListener("drop", function (event) {
  if (!draggedRows) return;
  event.preventDefault();
  event.stopPropagation();
  removeTarget.classList.remove("drop-here");
  var dragged = draggedRows;
  draggedRows = null;
  removeRows(dragged.from, dragged.to);
});

document.getElementById("rows").addEventListener("dragend", function () {
  draggedRows = null;
  removeTarget.classList.remove("drop-here");
  document.querySelectorAll("#rows .drop-before, #rows .drop-after").forEach(function (node) {
    node.classList.remove("drop-before", "drop-after");
  });
});

function rowIndexOf(node) {
  var item = node && node.closest ? node.closest("#rows .row") : null;
  return item ? Number(item.dataset.index) : -1;
}

document.getElementById("rows").addEventListener("keydown", function (event) {
  var index = rowIndexOf(event.target);
  if (index < 0 || !event.target.classList.contains("row-text")) return;
  var fixed = event.target.classList.contains("fixed");
  var handled = true;
  if (event.altKey && event.key === "ArrowUp") moveRow(index, -1);
  else if (event.altKey && event.key === "ArrowDown") moveRow(index, 1);
  else if (event.altKey && event.key === "Delete") removeRow(index);
  else if (event.altKey && event.key.toLowerCase() === "s") document.getElementById("row-type").focus();
  else if (event.key === "Enter") addRow(index + 1);
  else if (event.key === "ArrowUp") focusRow(index - 1, cursorPiece(index));
  else if (event.key === "ArrowDown") focusRow(index + 1, cursorPiece(index));
  else if (fixed || event.altKey || event.ctrlKey || event.metaKey) handled = false;
  else if (event.key === "ArrowLeft") moveCursor(index, -1);
  else if (event.key === "ArrowRight") moveCursor(index, 1);
  else if (event.key === "Home") placeCursor(index, 0);
  else if (event.key === "End") placeCursor(index, namequiltPage.edit.rows[index].text.length);
  else if (event.key === "Backspace") removePiece(index, true);
  else if (event.key === "Delete") removePiece(index, false);
  else if (event.key === "Insert") {
    namequiltPage.inserting = !namequiltPage.inserting;
    document.getElementById("typing-mode").textContent =
        namequiltPage.inserting ? "inserting" : "overwriting";
  } else if (Array.from(event.key).length === 1) typeAt(index, event.key);
  else handled = false;
  if (handled) event.preventDefault();
});

document.getElementById("rows").addEventListener("focusin", function (event) {
  var index = rowIndexOf(event.target);
  if (index >= 0 && (!namequiltPage.cursor || namequiltPage.cursor.row !== index)) {
    placeCursor(index, 0);
  }
  if (index >= 0 && index !== namequiltPage.current) {
    namequiltPage.current = index;
    showSettings();
  }
});

// Undo and redo are the page's, over the whole art, in every field.
document.addEventListener("keydown", function (event) {
  if (!(event.ctrlKey || event.metaKey) || event.altKey) return;
  var key = event.key.toLowerCase();
  if (key === "z" && !event.shiftKey) {
    undo(namequiltPage.undo, namequiltPage.redo);
  } else if (key === "y" || (key === "z" && event.shiftKey)) {
    undo(namequiltPage.redo, namequiltPage.undo);
  } else {
    return;
  }
  event.preventDefault();
});

["reclaim", "extend"].forEach(function (name) {
  var box = document.getElementById(name);
  box.addEventListener("change", function () {
    var value = box.checked;
    change(function (edit) { edit[name] = value; }, false);
  });
});


// The glyphs every C64 character outside the listing's picture is drawn
// with: the core's pictures of the set's 128 screen codes, plain and
// reversed, in the listing's colours, as one sheet that each glyph shows a
// cell of (--x, --y: column and row of screen code, +128 reversed).
var kTextColour = 14, kScreenColour = 6;  // light blue on blue, as the listing starts
var glyphSheetSet = null;
var glyphSheets = {};  // by set, drawn once
function useGlyphSheet() {
  if (glyphSheetSet === namequiltPage.lower) return;
  glyphSheetSet = namequiltPage.lower;
  if (glyphSheets[glyphSheetSet]) {
    document.documentElement.style.setProperty("--glyph-sheet", glyphSheets[glyphSheetSet]);
    return;
  }
  var start = Module._nq_glyph_bitmaps(namequiltPage.lower ? 1 : 0);
  var bitmaps = heap().slice(start, start + 128 * 8);
  var rgb = function (colour) {
    var value = Module._nq_palette(colour);
    return [value >> 16 & 255, value >> 8 & 255, value & 255, 255];
  };
  var ink = rgb(kTextColour), paper = rgb(kScreenColour);
  var sheet = element("canvas");
  sheet.width = sheet.height = 128;
  var context = sheet.getContext("2d");
  var pixels = context.createImageData(128, 128);
  for (var glyph = 0; glyph < 256; ++glyph) {
    var code = glyph & 127, reverse = glyph >= 128;
    for (var y = 0; y < 8; ++y) {
      for (var x = 0; x < 8; ++x) {
        var on = (bitmaps[code * 8 + y] >> (7 - x) & 1) === 1;
        var colour = on !== reverse ? ink : paper;
        var offset = (((glyph >> 4) * 8 + y) * 128 + (glyph % 16) * 8 + x) * 4;
        pixels.data.set(colour, offset);
      }
    }
  }
  context.putImageData(pixels, 0, 0);
  glyphSheets[glyphSheetSet] = 'url("' + sheet.toDataURL() + '")';
  document.documentElement.style.setProperty("--glyph-sheet", glyphSheets[glyphSheetSet]);
}

// The glyphs' size: a whole number of device pixels to the C64 pixel, the
// nearest to two CSS pixels.
function sizeGlyphs() {
  var ratio = window.devicePixelRatio || 1;
  document.documentElement.style.setProperty("--g", String(Math.max(1, Math.round(2 * ratio)) / ratio));
}

function glyphButton(className, glyph, text) {
  var button = element("button", className);
  button.type = "button";
  button.innerHTML = glyphHtml(glyph);
  button.dataset.text = text;
  button.dataset.glyph = glyph;
  return button;
}

// The palette: what the core says a name can show in the set, drawn in its
// glyphs, and the control codes by name; each goes in at the cursor.
var paletteSet = null;
function showPalette() {
  useGlyphSheet();
  if (paletteSet === namequiltPage.lower) return;
  paletteSet = namequiltPage.lower;
  var answer = callCore("nq_glyphs", [namequiltPage.lower ? 1 : 0]);
  var glyphs = clearChildren("glyphs");
  answer.glyphs.forEach(function (glyph) {
    var button = glyphButton("glyph", glyph.screen_code + (glyph.reverse ? 128 : 0), glyph.text);
    button.title = "$" + glyph.code.toString(16).padStart(2, "0");
    button.setAttribute("aria-label", glyph.text + " (" + button.title + ")");
    glyphs.appendChild(button);
  });
  // Each shows as the reverse of its character only inside the name's
  // quotes; it goes in as the code that makes it.
  var reversed = clearChildren("reversed");
  answer.reversed.forEach(function (glyph) {
    var button = glyphButton("glyph reversed", glyph.screen_code + 128, glyph.text);
    var code = "$" + glyph.code.toString(16).padStart(2, "0");
    button.title = glyph.text + " (" + code + "): shown reversed, only inside the name's quotes";
    button.setAttribute("aria-label", glyph.text + " (" + code + "): a reverse " + glyph.shows +
      ", only inside the name's quotes");
    button.dataset.code = glyph.code;
    button.dataset.shows = glyph.shows;
    reversed.appendChild(button);
  });
  var controls = clearChildren("controls");
  answer.controls.forEach(function (name) {
    var button = element("button", "control mark", name);
    button.type = "button";
    button.dataset.text = name;
    controls.appendChild(button);
  });
}

function setBrush(key) {
  document.querySelectorAll("#palette .brush").forEach(function (node) { node.classList.remove("brush"); });
  key.classList.add("brush");
  namequiltPage.brush = key.dataset.text;
  var shown = clearChildren("brush-shown");
  if (key.dataset.glyph !== undefined) shown.innerHTML = glyphHtml(Number(key.dataset.glyph));
  else shown.appendChild(element("span", "mark", key.dataset.text));
}

document.getElementById("paint").addEventListener("change", function (event) {
  namequiltPage.painting = event.target.checked;
  document.getElementById("screen").classList.toggle("painting", namequiltPage.painting);
});

// A palette key writes its glyph or code at the cursor of the row last
// typed on, over the piece there, as a key does.
document.getElementById("palette").addEventListener("click", function (event) {
  var key = event.target.closest ? event.target.closest("button") : null;
  var text = key ? key.dataset.text : undefined;
  if (text === undefined) return;
  // The key is the brush too; with the brush on, choosing it is all.
  setBrush(key);
  var cursor = namequiltPage.cursor;
  if (namequiltPage.painting || !cursor) return;
  var index = cursor.row;
  typeAt(index, text);
  var item = document.querySelectorAll("#rows .row")[index];
  if (item) item.querySelector(".row-text").focus({ preventScroll: true });
});

document.getElementById("add-row").addEventListener("click", function () {
  addRow(namequiltPage.edit.rows.length);
});
document.getElementById("undo").addEventListener("click", function () {
  undo(namequiltPage.undo, namequiltPage.redo);
});
document.getElementById("redo").addEventListener("click", function () {
  undo(namequiltPage.redo, namequiltPage.undo);
});

// ---- Saving, by download --------------------------------------------------

function baseName() {
  return namequiltPage.opened.name.replace(/\.[^.]*$/, "");
}

function diskExtension() {
  var match = namequiltPage.opened.kind === "disk" && namequiltPage.opened.name.match(/\.[^.]*$/);
  return match ? match[0] : ".d64";
}

function download(bytes, name, type) {
  var link = element("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: type }));
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
}

// What is saved is what the core composed from the rows as they stand.
function composedForSaving() {
  var answer = namequiltPage.composed && !namequiltPage.composed.failure ? namequiltPage.composed
      : compose();
  return answer.failure ? null : answer;
}

// The command that writes the same disk from the saved art.
function composeCommand() {
  var quote = function (text) { return "'" + text.replace(/'/g, "'\\''") + "'"; };
  var edit = namequiltPage.edit;
  var words = ["namequilt-compose", "--format", "typed"];
  if (namequiltPage.lower) words.push("--lower");
  if (edit.header !== null) words.push("--header", quote(edit.header));
  if (edit.id !== null) words.push("--id", quote(edit.id));
  if (document.getElementById("double-sided").checked) words.push("--double-sided");
  if (edit.reclaim) words.push("--reclaim");
  if (edit.extend) words.push("--extend");
  var art = quote(baseName() + "-art.txt");
  var out = quote(baseName() + "-art" + diskExtension());
  if (namequiltPage.opened.kind === "disk") {
    words.push(art, quote(namequiltPage.opened.name), out);
  } else {
    words.push("--blank", art, out);
  }
  return words.join(" ");
}

document.getElementById("save-disk").addEventListener("click", function () {
  if (!composedForSaving()) return;
  var start = Module._nq_disk();
  var bytes = heap().slice(start, start + Module._nq_disk_size());
  download(bytes, baseName() + "-art" + diskExtension(), "application/octet-stream");
});
document.getElementById("save-art").addEventListener("click", function () {
  var answer = composedForSaving();
  if (!answer) return;
  document.getElementById("save-command").textContent = composeCommand();
  download(answer.art, baseName() + "-art.txt", "text/plain;charset=utf-8");
});
// The picture the core drew, at the picture's scale with its pixels kept
// sharp: the pixels namequilt-list --png writes, encoded by the browser.
document.getElementById("save-png").addEventListener("click", function () {
  if (!composedForSaving()) return;
  var drawn = picture(namequiltPage.view);
  var small = element("canvas");
  small.width = drawn.pixels.width;
  small.height = drawn.pixels.height;
  small.getContext("2d").putImageData(drawn.pixels, 0, 0);
  var canvas = element("canvas");
  canvas.width = drawn.pixels.width * drawn.scale;
  canvas.height = drawn.pixels.height * drawn.scale;
  var context = canvas.getContext("2d");
  context.imageSmoothingEnabled = false;
  context.drawImage(small, 0, 0, canvas.width, canvas.height);
  canvas.toBlob(function (blob) {
    download(blob, baseName() + "-listing.png", "image/png");
  }, "image/png");
});
