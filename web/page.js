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
  focus: null,   // the row whose line has the caret, for the palette
  current: null, // the index of the row the settings panel sets
};

var Module = {
  onRuntimeInitialized: function () {
    namequiltPage.ready = true;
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
    var data;
    try {
      data = allocate(bytes.length);
    } catch (error) {
      Module._free(namePointer);
      throw error;
    }
    heap().set(bytes, data);
    var answer = callCore("nq_open", [data, bytes.length, namePointer]);
    Module._free(data);
    Module._free(namePointer);
    return answer;
  });
}

// The core's refusal of a file by its size alone, before it is read.
function sizeRefusal(size, name) {
  return refusedOr(function () {
    var namePointer = coreString(name);
    var answer = callCore("nq_file_size", [size, namePointer]);
    Module._free(namePointer);
    return answer.failure ? answer : null;
  });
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
  drawCanvas("screen-other", 1 - namequiltPage.view);
  var drawn = drawCanvas("screen", namequiltPage.view);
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
  return drawn;
}

// Draws a view's picture on a canvas at the picture's scale.
function drawCanvas(id, view) {
  var drawn = picture(view);
  var canvas = document.getElementById(id);
  canvas.width = drawn.pixels.width;
  canvas.height = drawn.pixels.height;
  canvas.style.width = drawn.pixels.width * drawn.scale + "px";
  canvas.getContext("2d").putImageData(drawn.pixels, 0, 0);
  return drawn;
}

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
  namequiltPage.views = [null, null];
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

// A file too big for the page is refused by its size, before it is read.
function readFile(file) {
  show("refusal", false);
  var refused = sizeRefusal(file.size, file.name);
  if (refused) {
    refuseFile(refused.failure, file.name);
    return;
  }
  var reader = new FileReader();
  reader.onload = function () { openFile(new Uint8Array(reader.result), file.name); };
  reader.onerror = function () {
    refuseFile({ text: String(reader.error && reader.error.message || reader.error) + "\n" },
      file.name);
  };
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

// ---- The editor ----------------------------------------------------------
// The rows are the typed art, one per line; every change hands the whole art,
// the header and the ID to the core, which composes them onto the starting
// disk as namequilt-compose does, and both views are listed and drawn again.

var kTypes = ["", "DEL", "SEQ", "PRG", "USR", "REL"];

function startEditor() {
  var answer = callCore("nq_rows", [namequiltPage.lower ? 1 : 0]);
  namequiltPage.edit = { rows: answer.rows || [], header: null, id: null };
  namequiltPage.composed = null;
  namequiltPage.undo = [];
  namequiltPage.redo = [];
  namequiltPage.focus = null;
  namequiltPage.current = null;
  document.getElementById("header-text").value = "";
  document.getElementById("id-text").value = "";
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
  document.getElementById("header-text").value = namequiltPage.edit.header || "";
  document.getElementById("id-text").value = namequiltPage.edit.id || "";
  showRows();
  compose();
  if (focused >= 0) focusRow(Math.min(focused, namequiltPage.edit.rows.length - 1));
}

function compose() {
  var edit = namequiltPage.edit;
  var request = JSON.stringify({ rows: edit.rows, lower: namequiltPage.lower,
    header: edit.header, id: edit.id });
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
function change(edit, rebuild) {
  remember();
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

// The rows as one piece of HTML: a tall directory is many fields, which the
// browser parses at once far faster than it takes them one by one. A row's
// settings are set in the panel for the row with the caret (see
// showSettings); the fields' events are taken on the list (see rowChanged).
function showRows() {
  var html = [];
  namequiltPage.edit.rows.forEach(function (row, index) {
    var label = rowLabel(index);
    if (row.line !== undefined) {
      html.push('<li class="row file-row" data-index="' + index + '"><span class="row-number">' +
        label + '</span><span class="row-text fixed" tabindex="0" aria-label="row ' + label + ": " +
        escapeHtml(row.line) + '">' + escapeHtml(row.line) + '</span><span class="row-note"></span></li>');
      return;
    }
    html.push('<li class="row" data-index="' + index + '"><span class="row-number">' + label +
      '</span><input class="row-text" data-field="text" spellcheck="false" aria-label="row ' + label +
      '" value="' + escapeHtml(row.text) + '"><span class="row-summary">' +
      escapeHtml(settingsSummary(row)) + '</span><span class="row-note"></span></li>');
  });
  document.getElementById("rows").innerHTML = html.join("");
  showRowNotes();
  showSettings();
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

// A row's characters changed.
document.getElementById("rows").addEventListener("input", function (event) {
  var index = rowIndexOf(event.target);
  if (index < 0 || event.target.dataset.field !== "text") return;
  var value = event.target.value;
  change(function (edit) { edit.rows[index].text = value; }, false);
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
function showRowNotes() {
  var items = document.querySelectorAll("#rows .row");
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

function focusRow(index, caret) {
  var item = document.querySelectorAll("#rows .row")[index];
  if (!item) return;
  var target = item.querySelector(".row-text");
  target.focus();
  if (caret !== undefined && target.setSelectionRange) {
    var at = Math.min(caret, target.value.length);
    target.setSelectionRange(at, at);
  }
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

function rowIndexOf(node) {
  var item = node && node.closest ? node.closest("#rows .row") : null;
  return item ? Number(item.dataset.index) : -1;
}

document.getElementById("rows").addEventListener("keydown", function (event) {
  var index = rowIndexOf(event.target);
  if (index < 0 || !event.target.classList.contains("row-text")) return;
  var caret = event.target.selectionStart === undefined ? undefined : event.target.selectionStart;
  var handled = true;
  if (event.altKey && event.key === "ArrowUp") moveRow(index, -1);
  else if (event.altKey && event.key === "ArrowDown") moveRow(index, 1);
  else if (event.altKey && event.key === "Delete") removeRow(index);
  else if (event.altKey && event.key.toLowerCase() === "s") document.getElementById("row-type").focus();
  else if (event.key === "Enter") addRow(index + 1);
  else if (event.key === "ArrowUp") focusRow(index - 1, caret);
  else if (event.key === "ArrowDown") focusRow(index + 1, caret);
  else handled = false;
  if (handled) event.preventDefault();
});

document.getElementById("rows").addEventListener("focusin", function (event) {
  if (event.target.tagName === "INPUT" && event.target.classList.contains("row-text")) {
    namequiltPage.focus = event.target;
  }
  var index = rowIndexOf(event.target);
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

["header", "id"].forEach(function (name) {
  var input = document.getElementById(name + "-text");
  input.addEventListener("input", function () {
    var value = input.value === "" ? null : input.value;
    change(function (edit) { edit[name] = value; }, false);
  });
});

// The palette: what the core says a name can show in the set, and the
// control codes by name; each goes in at the caret of the last row typed in.
var paletteSet = null;
function showPalette() {
  if (paletteSet === namequiltPage.lower) return;
  paletteSet = namequiltPage.lower;
  var answer = callCore("nq_glyphs", [namequiltPage.lower ? 1 : 0]);
  var glyphs = clearChildren("glyphs");
  answer.glyphs.forEach(function (glyph) {
    var button = element("button", "glyph", glyph.text);
    button.type = "button";
    button.title = "$" + glyph.code.toString(16).padStart(2, "0");
    button.dataset.text = glyph.text;
    glyphs.appendChild(button);
  });
  // Each shows as the reverse of its character only inside the name's
  // quotes; it goes in as the code that makes it.
  var reversed = clearChildren("reversed");
  answer.reversed.forEach(function (glyph) {
    var button = element("button", "glyph reversed", glyph.shows);
    button.type = "button";
    var code = "$" + glyph.code.toString(16).padStart(2, "0");
    button.title = glyph.text + " (" + code + "): a reverse " + glyph.shows +
      " only inside the name's quotes";
    button.setAttribute("aria-label", button.title);
    button.dataset.text = glyph.text;
    button.dataset.code = glyph.code;
    reversed.appendChild(button);
  });
  var controls = clearChildren("controls");
  answer.controls.forEach(function (name) {
    var button = element("button", "control", name);
    button.type = "button";
    button.dataset.text = name;
    controls.appendChild(button);
  });
}

document.getElementById("palette").addEventListener("click", function (event) {
  var text = event.target.dataset ? event.target.dataset.text : undefined;
  var input = namequiltPage.focus;
  if (text === undefined || !input || !input.isConnected) return;
  var index = rowIndexOf(input);
  var at = input.selectionStart === null ? input.value.length : input.selectionStart;
  var end = input.selectionEnd === null ? at : input.selectionEnd;
  input.value = input.value.slice(0, at) + text + input.value.slice(end);
  var value = input.value;
  change(function (edit) { edit.rows[index].text = value; }, false);
  input.focus();
  input.setSelectionRange(at + text.length, at + text.length);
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
