// Measures a page of smr-batch, or a page holding station pictures, as a
// reader sees it, and writes what it found into <pre id="measured">: one
// line "KEY VALUE" per fact, and one line "problem ..." per fault, naming
// the station, the column or the label and the boxes involved. The tests
// add it at the end of a copy of the page; the page itself has no test code.
(function () {
  "use strict";
  var lines = [];
  function say(key, value) { lines.push(key + " " + value); }
  function problem(text) { lines.push("problem " + text); }
  function box(r) {
    return "[left " + r.left.toFixed(1) + ", top " + r.top.toFixed(1) + ", right " +
           r.right.toFixed(1) + ", bottom " + r.bottom.toFixed(1) + "]";
  }
  function svgBox(b) {
    return "[left " + b.x.toFixed(1) + ", top " + b.y.toFixed(1) + ", right " +
           (b.x + b.width).toFixed(1) + ", bottom " + (b.y + b.height).toFixed(1) + "]";
  }
  var kSlack = 0.5;  // px: subpixel layout
  function near(a, b) { return Math.abs(a - b) <= kSlack; }
  function overlap(a, b) {
    return a.left < b.right - kSlack && b.left < a.right - kSlack &&
           a.top < b.bottom - kSlack && b.top < a.bottom - kSlack;
  }
  function headName(head) { return "'" + head.textContent + "' (" + head.getAttribute("data-key") + ")"; }

  var table = document.getElementById("stations");
  var heads = table ? table.tHead.rows[0].cells : [];
  // Every station as it is once scrolled into view: the browser skips the
  // rendering of the groups out of view, and an SVG there has no geometry.
  if (table)
    for (var v = 0; v < table.tBodies.length; v++) table.tBodies[v].style.contentVisibility = "visible";
  var keyIndex = {};
  for (var k = 0; k < heads.length; k++) keyIndex[heads[k].getAttribute("data-key")] = k;

  function checkHeads(when) {
    for (var i = 0; i < heads.length; i++) {
      var h = heads[i].getBoundingClientRect();
      if (heads[i].scrollWidth > heads[i].clientWidth)
        problem("head " + headName(heads[i]) + when + " is cut: its text needs " +
                heads[i].scrollWidth + " px, the head has " + heads[i].clientWidth + " px, " +
                box(h));
      if (i + 1 < heads.length) {
        var next = heads[i + 1].getBoundingClientRect();
        if (next.left < h.right - kSlack || !near(next.top, h.top))
          problem("heads " + headName(heads[i]) + " " + box(h) + " and " +
                  headName(heads[i + 1]) + " " + box(next) + when + " are not side by side");
      }
    }
  }

  if (table) {
    say("font", getComputedStyle(table).fontFamily);
    say("columns", heads.length);
    checkHeads("");
    var rows = 0, cells = 0;
    for (var b = 0; b < table.tBodies.length; b++) {
      var row = table.tBodies[b].rows[0];
      var station = "'" + row.cells[0].textContent + "'";
      ++rows;
      if (row.cells.length !== heads.length)
        problem("station " + station + ": " + row.cells.length + " cells under " + heads.length +
                " heads");
      var first = row.cells[0].getBoundingClientRect();
      for (var c = 0; c < row.cells.length && c < heads.length; c++) {
        var cell = row.cells[c], r = cell.getBoundingClientRect();
        var h = heads[c].getBoundingClientRect();
        var where = "station " + station + ", column " + headName(heads[c]) + ": ";
        ++cells;
        if (!(r.width > 0)) problem(where + "the cell is not laid out, " + box(r));
        if (!near(r.left, h.left) || !near(r.right, h.right))
          problem(where + "the cell " + box(r) + " is not under its head " + box(h));
        if (!near(r.top, first.top))
          problem(where + "the row wraps: the cell " + box(r) + " starts below the row's first " +
                  "cell " + box(first));
        if (cell.scrollWidth > cell.clientWidth)
          problem(where + "the text is cut: it needs " + cell.scrollWidth + " px, the cell " +
                  box(r) + " has " + cell.clientWidth + " px (head " + box(h) + ")");
      }
    }
    say("rows", rows);
    say("cells", cells);
    // Each head with its sort arrow, as after a click and a second click.
    for (var s = 0; s < heads.length; s++) {
      heads[s].click();
      checkHeads(" (sorted by " + headName(heads[s]) + ")");
      heads[s].click();
      checkHeads(" (sorted by " + headName(heads[s]) + ", descending)");
    }
  }

  var section = document.getElementById("map");
  var map = document.getElementById("station-map");
  if (section && table && overlap(section.getBoundingClientRect(), table.getBoundingClientRect()))
    problem("the map " + box(section.getBoundingClientRect()) + " overlaps the table " +
            box(table.getBoundingClientRect()));
  if (map) {
    var mapBox = map.getBoundingClientRect();
    var texts = map.querySelectorAll("text");
    for (var t = 0; t < texts.length; t++) {
      var tb = texts[t].getBoundingClientRect();
      if (tb.left < mapBox.left - kSlack || tb.right > mapBox.right + kSlack ||
          tb.top < mapBox.top - kSlack || tb.bottom > mapBox.bottom + kSlack)
        problem("map text '" + texts[t].textContent + "' " + box(tb) + " runs out of the map " +
                box(mapBox));
    }
    // Degrees to pixels as the graticule shows them: through its first and
    // last labelled lines.
    function scale(attribute, vertical) {
      var all = map.querySelectorAll("line[" + attribute + "]");
      var a = all[0], z = all[all.length - 1];
      function at(line) {
        var r = line.getBoundingClientRect();
        return vertical ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
      }
      var da = parseFloat(a.getAttribute(attribute)), dz = parseFloat(z.getAttribute(attribute));
      var pa = at(a), pz = at(z);
      return function (degrees) { return pa + (degrees - da) * (pz - pa) / (dz - da); };
    }
    var xOf = scale("data-longitude", true), yOf = scale("data-latitude", false);
    var points = map.querySelectorAll("circle[data-station]");
    say("points", points.length);
    for (var p = 0; p < points.length; p++) {
      var point = points[p], id = point.getAttribute("data-station");
      var group = document.getElementById(id);
      if (!group) { problem("point " + id + " has no row"); continue; }
      var cellsOf = group.rows[0].cells;
      var name = "'" + cellsOf[0].textContent + "'";
      var lat = parseFloat(cellsOf[keyIndex.latitude].getAttribute("data-v"));
      var lon = parseFloat(cellsOf[keyIndex.longitude].getAttribute("data-v"));
      var pr = point.getBoundingClientRect();
      var px = (pr.left + pr.right) / 2, py = (pr.top + pr.bottom) / 2;
      if (Math.abs(px - xOf(lon)) > 1 || Math.abs(py - yOf(lat)) > 1)
        problem("station " + name + ": its point is drawn at (" + px.toFixed(1) + ", " +
                py.toFixed(1) + "), the graticule puts " + lat + "°, " + lon + "° at (" +
                xOf(lon).toFixed(1) + ", " + yOf(lat).toFixed(1) + ")");
      var regime = point.getAttribute("data-regime");
      var moisture = cellsOf[keyIndex.regime];
      if (moisture.textContent !== regime)
        problem("station " + name + ": its point says " + regime + ", its row " +
                moisture.textContent);
      var swatch = moisture.querySelector(".sw");
      var legend = map.querySelector("rect[data-legend='" + regime + "']");
      var colours = [getComputedStyle(point).fill,
                     swatch ? getComputedStyle(swatch).backgroundColor : "no swatch",
                     legend ? getComputedStyle(legend).fill : "no legend"];
      if (colours[0] !== colours[1] || colours[0] !== colours[2])
        problem("station " + name + " (" + regime + "): point " + colours[0] + ", table " +
                colours[1] + ", legend " + colours[2]);
    }
  }
  var listed = {};
  var unplaced = document.querySelectorAll("#unplaced a");
  var names = [];
  for (var u = 0; u < unplaced.length; u++) {
    listed[unplaced[u].getAttribute("href").slice(1)] = true;
    names.push(unplaced[u].textContent);
  }
  if (section) say("unplaced", names.join(" | "));
  if (table && section) {
    for (var g = 0; g < table.tBodies.length; g++) {
      var body = table.tBodies[g], known = body.rows[0].cells[keyIndex.longitude].textContent !== "";
      var drawn = !!document.querySelector("circle[data-station='" + body.id + "']");
      if (known !== drawn || known === !!listed[body.id])
        problem("station '" + body.rows[0].cells[0].textContent + "': longitude " +
                (known ? "known" : "unknown") + ", " + (drawn ? "drawn" : "not drawn") + ", " +
                (listed[body.id] ? "listed" : "not listed") + " under the map");
    }
  }

  // The station pictures, opened as a reader opens them: the labels of each
  // year (and the heads over them) side by side, the last one clear of the
  // first day cell.
  var details = document.querySelectorAll("details");
  for (var d = 0; d < details.length; d++) details[d].open = true;
  var pictures = document.querySelectorAll("svg:not(#station-map)");
  var labelled = 0;
  for (var q = 0; q < pictures.length; q++) {
    var picture = pictures[q];
    var title = picture.querySelector("title");
    var label = "picture '" + (title ? title.textContent.split(" — ")[0] : q) + "'";
    var firstCell = picture.querySelector("rect[data-day]");
    if (!firstCell) continue;
    var gridLeft = firstCell.getBBox().x;
    var groups = [picture.querySelectorAll("text[data-role='label-head']")];
    var years = picture.querySelectorAll("g[data-year]");
    for (var y = 0; y < years.length; y++) groups.push(years[y].querySelectorAll("text"));
    var faults = 0;
    for (var n = 0; n < groups.length; n++) {
      var row = Array.prototype.slice.call(groups[n]);
      row.sort(function (a, b) { return a.getBBox().x - b.getBBox().x; });
      var what = label + (n === 0 ? ", heads" : ", year " + years[n - 1].getAttribute("data-year"));
      for (var e = 0; e < row.length; e++) {
        var bb = row[e].getBBox(), right = bb.x + bb.width;
        ++labelled;
        var limit = e + 1 < row.length ? row[e + 1].getBBox().x : gridLeft;
        var next = e + 1 < row.length ? "the label '" + row[e + 1].textContent + "' " +
                                            svgBox(row[e + 1].getBBox())
                                      : "the first day cell at x " + gridLeft.toFixed(1);
        if (!(right < limit) && ++faults <= 3)
          problem(what + ": the label '" + row[e].textContent + "' " + svgBox(bb) +
                  " runs into " + next);
      }
    }
    if (faults > 3) problem(label + ": " + (faults - 3) + " more labels run into their neighbours");
  }
  say("pictures", pictures.length);
  say("labels", labelled);

  var pre = document.createElement("pre");
  pre.id = "measured";
  pre.textContent = lines.join("\n");
  document.body.appendChild(pre);
})();
