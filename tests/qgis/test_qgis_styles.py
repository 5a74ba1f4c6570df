"""Opens smr-grid's and smr-batch's outputs in QGIS as a GIS user does.

The built smr-grid runs on a small climate grid and smr-batch on three
stations; QGIS (Debian's python3-qgis with qgis-providers, headless) opens
the class raster, the palette file and the station layers with the default
styles it finds for them, renders each to a picture, and the test checks
the renderer (paletted or categorised, with the regimes' names) and the
colour of the pixel at known places: cell centres and station points.

Run by ctest as qgis_styles: /usr/bin/python3 test_qgis_styles.py, with
SMR_BINARY_DIR the build folder. QGIS is a test extra: without it the test
reports itself skipped only when SMR_SETUP_EXTRA=0 left the extras out, and
fails naming the missing Debian package otherwise.
"""
import atexit
import csv
import os
import shutil
import subprocess
import sys
import tempfile

import pytest

# QGIS's settings and runtime files go to a folder of the test's own, and it
# draws without a display.
_home = tempfile.mkdtemp(prefix="smr-qgis-")
atexit.register(shutil.rmtree, _home, True)
os.environ["QT_QPA_PLATFORM"] = "offscreen"
os.environ["QGIS_CUSTOM_CONFIG_PATH"] = os.path.join(_home, "config")
os.environ["XDG_RUNTIME_DIR"] = os.path.join(_home, "runtime")
os.makedirs(os.environ["XDG_RUNTIME_DIR"], mode=0o700)

EXTRAS_LEFT_OUT = os.environ.get("SMR_SETUP_EXTRA") == "0"
SKIPPED = 77  # ctest's SKIP_RETURN_CODE for this test


def missing_package():
    """The Debian package of QGIS that this machine lacks, or None."""
    try:
        import qgis.core  # noqa: F401
    except ImportError:
        return "python3-qgis"
    # qgis-providers holds the providers beyond the core's gdal and ogr.
    if not os.path.exists("/usr/lib/qgis/plugins/libprovider_wms.so"):
        return "qgis-providers"
    return None


_missing = missing_package()
if _missing is not None:
    _why = (f"the QGIS test needs the Debian package {_missing} "
            "(scripts/setup.sh installs it; SMR_SETUP_EXTRA=0 leaves the test out)")
    if __name__ == "__main__":
        print("qgis_styles: " + ("left out by SMR_SETUP_EXTRA=0" if EXTRAS_LEFT_OUT else _why))
        sys.exit(SKIPPED if EXTRAS_LEFT_OUT else 1)
    if EXTRAS_LEFT_OUT:
        pytest.skip("the QGIS test left out by SMR_SETUP_EXTRA=0", allow_module_level=True)
    raise ImportError(_why)

from qgis.core import (QgsApplication, QgsMapRendererSequentialJob, QgsMapSettings,  # noqa: E402
                       QgsPointXY, QgsProviderRegistry, QgsRasterLayer, QgsRectangle,
                       QgsVectorLayer)
from qgis.PyQt.QtCore import QSize  # noqa: E402
from qgis.PyQt.QtGui import QColor  # noqa: E402

BUILD = os.environ.get("SMR_BINARY_DIR", "")
# The station layers come from smr-batch's GIS module, which -DSMR_GIS=OFF leaves out.
GIS_BUILT = os.environ.get("SMR_GIS_BUILT", "1") != "0"
SMR_GRID = os.path.join(BUILD, "grid", "smr-grid")
SMR_BATCH = os.path.join(BUILD, "batch", "smr-batch")

# The codes of include/smr/codes.h, and the colours of include/smr/colours.h
# (moisture) and grid/palette.h (temperature).
MOISTURE = {1: ("ARIDIC", (242, 212, 140)), 2: ("XERIC", (214, 160, 92)),
            3: ("USTIC", (156, 196, 126)), 4: ("UDIC", (74, 154, 140)),
            5: ("PERUDIC", (8, 48, 107)), 6: ("UNDEFINED", (158, 158, 158))}
TEMPERATURE = {1: ("PERGELIC", (49, 54, 149)), 2: ("CRYIC", (69, 117, 180)),
               3: ("FRIGID", (116, 173, 209)), 4: ("MESIC", (254, 224, 144)),
               5: ("THERMIC", (244, 109, 67)), 6: ("HYPERTHERMIC", (165, 0, 38)),
               7: ("ISO FRIGID", (171, 217, 233)), 8: ("ISO MESIC", (255, 255, 191)),
               9: ("ISO THERMIC", (253, 174, 97)), 10: ("ISO HYPERTHERMIC", (215, 48, 39))}
REGIME_COLOURS = dict(MOISTURE.values())

# The picture's ground, a colour no regime has: where it shows, nothing was drawn.
GROUND = (255, 0, 255)
PIXELS_PER_DEGREE = 4


@pytest.fixture(scope="module")
def qgis():
    app = QgsApplication([], False)
    app.setPrefixPath("/usr", True)
    app.initQgis()
    yield app
    app.exitQgis()


def run(program, arguments, folder):
    done = subprocess.run([program] + arguments, cwd=folder, capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


# The climate grid: 6 x 4 cells of 5 degrees of longitude by 10 of latitude
# from 10W, 50N, in WGS 84, twelve ESRI ASCII grids per variable named by a
# list: dry in the west to wet in the east, warm in the south to cold in the
# north, winter rain in even columns and summer rain in odd ones. The cell
# of column 5, row 3 has no data in May: it is missing, so no-data.
WIDTH, HEIGHT = 6, 4
ORIGIN_X, ORIGIN_Y, CELL_X, CELL_Y = -10.0, 50.0, 5.0, 10.0
MISSING_CELL = (5, 3)
WGS84_PRJ = ('GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",SPHEROID["WGS_1984",6378137.0,'
             '298.257223563]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]]')


def temperature(column, row, month):
    import math
    return round(24 - 7 * (HEIGHT - 1 - row) + 0.3 * column
                 + 11 * math.cos(2 * math.pi * (month - 6.5) / 12), 1)


def precipitation(column, row, month):
    import math
    total = 4 + 38 * column * column + 3 * row
    phase = 0 if column % 2 == 0 else math.pi
    return round(total * (1 + 0.9 * math.cos(2 * math.pi * (month - 0.5) / 12 + phase)), 1)


def write_climate(folder):
    for variable, value in (("t", temperature), ("p", precipitation)):
        names = []
        for month in range(12):
            name = f"{variable}{month + 1:02d}.asc"
            rows = []
            for r in range(HEIGHT):
                cells = [value(c, r, month) for c in range(WIDTH)]
                if (c := MISSING_CELL[0], r) == MISSING_CELL and month == 4:
                    cells[c] = -9999
                rows.append(" ".join(str(v) for v in cells))
            with open(os.path.join(folder, name), "w") as f:
                f.write(f"ncols {WIDTH}\nnrows {HEIGHT}\n"
                        f"xllcorner {ORIGIN_X}\nyllcorner {ORIGIN_Y - HEIGHT * CELL_Y}\n"
                        f"dx {CELL_X}\ndy {CELL_Y}\nNODATA_value -9999\n" + "\n".join(rows) + "\n")
            with open(os.path.join(folder, name[:-4] + ".prj"), "w") as f:
                f.write(WGS84_PRJ)
            names.append(name)
        with open(os.path.join(folder, variable + ".list"), "w") as f:
            f.write("\n".join(names) + "\n")


def render(layer, extent, width, height):
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(extent)
    settings.setOutputSize(QSize(width, height))
    settings.setBackgroundColor(QColor(*GROUND))
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    return job.renderedImage(), job.mapSettings(), job


def rgb(image, x, y):
    colour = QColor(image.pixel(int(x), int(y)))
    return (colour.red(), colour.green(), colour.blue())


def cell_centre(column, row):
    return QgsPointXY(ORIGIN_X + (column + 0.5) * CELL_X, ORIGIN_Y - (row + 0.5) * CELL_Y)


def check_paletted(layer, band, regimes):
    """The layer's renderer draws `band` by the regimes present, with their names
    and colours, and the rendered picture shows each cell's regime colour at its
    centre and the ground where a cell has no data. Returns the codes present."""
    renderer = layer.renderer()
    assert renderer.type() == "paletted"
    assert renderer.band() == band
    provider = layer.dataProvider()
    codes = {}
    for column in range(WIDTH):
        for row in range(HEIGHT):
            value, ok = provider.sample(cell_centre(column, row), band)
            codes[column, row] = int(value) if ok and value == value else None
    present = sorted({c for c in codes.values() if c is not None})
    assert len(present) >= 3, present  # the fixture gives a spread of regimes
    classes = renderer.classes()
    assert [int(c.value) for c in classes] == present  # only those present: no 256 classes
    assert [c.label for c in classes] == [regimes[c][0] for c in present]
    assert [c.color.getRgb()[:3] for c in classes] == [regimes[c][1] for c in present]
    assert codes[MISSING_CELL] is None
    image, settings, _ = render(layer, layer.extent(), int(WIDTH * CELL_X * PIXELS_PER_DEGREE),
                                int(HEIGHT * CELL_Y * PIXELS_PER_DEGREE))
    for (column, row), code in codes.items():
        expected = GROUND if code is None else regimes[code][1]
        centre = settings.mapToPixel().transform(cell_centre(column, row))
        assert rgb(image, centre.x(), centre.y()) == expected, (column, row, code)
    return present


@pytest.mark.parametrize("cog", [False, True], ids=["geotiff", "cog"])
def test_class_raster_opens_with_its_styles(qgis, tmp_path, cog):
    folder = str(tmp_path)
    write_climate(folder)
    run(SMR_GRID, ["-t", "@t.list", "-p", "@p.list", "-o", "regimes.tif", "--palette",
                   "colour.tif", "--quiet"] + (["--cog"] if cog else []), folder)
    # Band 1 as QGIS opens the file, with regimes.qml.
    layer = QgsRasterLayer(os.path.join(folder, "regimes.tif"), "regimes", "gdal")
    assert layer.isValid()
    assert layer.bandCount() == 3
    moisture = check_paletted(layer, 1, MOISTURE)
    # Band 2 as the README shows it: its style loaded by hand.
    message, loaded = layer.loadNamedStyle(os.path.join(folder, "regimes_temperature.qml"))
    assert loaded, message
    check_paletted(layer, 2, TEMPERATURE)
    # The palette file: its colour table has 256 entries, its style the regimes present.
    colour = QgsRasterLayer(os.path.join(folder, "colour.tif"), "colour", "gdal")
    assert colour.isValid()
    assert check_paletted(colour, 1, MOISTURE) == moisture


# Three stations of the station table, each with a longitude and a spread of
# regimes, in the CSV columns smr-batch reads.
STATIONS = """station,year,latitude,longitude,t01,t02,t03,t04,t05,t06,t07,t08,t09,t10,t11,t12,\
p01,p02,p03,p04,p05,p06,p07,p08,p09,p10,p11,p12
HUMID,71,40.5,-88.25,-5,-3,1,3,9,14,18,17,12,7,1,-3,140,135,145,150,145,130,120,125,135,145,150,145
DRY,75,25.0,12.5,14,16,20,25,30,34,35,34,31,26,20,15,1,1,1,0,0,0,0,0,0,1,1,1
WINTER RAIN,72,38.0,-122.0,10,11,12,14,16,19,21,21,20,17,13,10,110,95,80,35,10,2,0,1,6,30,70,100
"""


@pytest.mark.parametrize("name", ["stations.gpkg", "stations.geojson"])
def test_station_layer_opens_with_its_style(qgis, tmp_path, name):
    if not GIS_BUILT:
        pytest.skip("smr-batch's GIS module left out by -DSMR_GIS=OFF")
    folder = str(tmp_path)
    with open(os.path.join(folder, "in.csv"), "w") as f:
        f.write(STATIONS)
    run(SMR_BATCH, ["--quiet", "--stations", "table.csv", "in.csv"], folder)
    run(SMR_BATCH, ["--quiet", "--stations", name, "in.csv"], folder)
    with open(os.path.join(folder, "table.csv"), newline="") as f:
        table = list(csv.DictReader(f))
    assert len({row["moisture_regime"] for row in table}) >= 2
    # The file as a user adds it: QGIS lists the station layer alone.
    path = os.path.join(folder, name)
    sublayers = QgsProviderRegistry.instance().querySublayers(path)
    assert [d.name() for d in sublayers] == ["stations"]
    layer = QgsVectorLayer(path, "stations", "ogr")
    assert layer.isValid()
    assert layer.featureCount() == len(table)
    renderer = layer.renderer()
    assert renderer.type() == "categorizedSymbol"
    assert renderer.classAttribute() == "moisture_regime"
    categories = renderer.categories()
    assert [c.value() for c in categories] == [n for n, _ in MOISTURE.values()]
    assert [c.label() for c in categories] == [n for n, _ in MOISTURE.values()]
    assert layer.labelsEnabled()
    assert layer.labeling().settings().fieldName == "station"

    extent = QgsRectangle(-130.0, 15.0, 20.0, 50.0)
    image, settings, job = render(layer, extent, 600, 140)
    to_pixel = settings.mapToPixel()
    for row in table:
        point = to_pixel.transform(float(row["longitude"]), float(row["latitude"]))
        assert rgb(image, point.x(), point.y()) == REGIME_COLOURS[row["moisture_regime"]], row
    # Each station's name is drawn as its label.
    labels = job.takeLabelingResults().labelsWithinRect(extent)
    assert sorted(label.labelText for label in labels) == sorted(r["station"] for r in table)


if __name__ == "__main__":
    sys.exit(pytest.main(["-q", "-p", "no:cacheprovider", __file__]))
