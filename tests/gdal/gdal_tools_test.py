#!/usr/bin/python3
"""The driver as a GIS user meets it: GDAL's command-line tools load the
plug-in from GDAL_DRIVER_PATH, and rasterio's windowed reads agree with
sidtool's regions. Encoder-made pictures only.

Usage: gdal_tools_test.py BUILD_DIR SOURCE_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np
import rasterio
from rasterio.windows import Window

BUILD, SOURCE = sys.argv[1], sys.argv[2]
SIDTOOL = os.path.join(BUILD, "tools", "sidtool")
os.environ["GDAL_DRIVER_PATH"] = os.path.join(BUILD, "gdal")


def run(*args):
    return subprocess.run(args, check=True, capture_output=True, text=True).stdout


def read_pnm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    width, height = int(fields[1]), int(fields[2])
    samples = 3 if fields[0] == b"P6" else 1
    pixels = np.frombuffer(data[at + 1:], dtype=np.uint8)
    return pixels.reshape(height, width, samples).transpose(2, 0, 1)


class GdalToolsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.sid = os.path.join(cls.folder.name, "kite.sid")
        run(SIDTOOL, "encode", os.path.join(SOURCE, "tests", "data", "kite_rgb.ppm"), "-o",
            cls.sid, "--levels", "2", "--quiet", "-m", "IMAGE::XY_ORIGIN=500.5,800.5",
            "-m", "IMAGE::X_RESOLUTION=1.0", "-m", "IMAGE::Y_RESOLUTION=1.0")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def sidtool_decode(self, *options):
        out = self.path("sidtool.ppm")
        run(SIDTOOL, "decode", self.sid, "-o", out, *options)
        return read_pnm(out)

    def test_gdalinfo_loads_the_plugin(self):
        info = json.loads(run("gdalinfo", "-json", self.sid))
        self.assertEqual(info["driverShortName"], "OrvexSID")
        self.assertEqual(info["size"], [161, 121])
        self.assertEqual(info["geoTransform"], [500.0, 1.0, 0.0, 801.0, 0.0, -1.0])
        band = info["bands"][0]
        self.assertEqual([o["size"] for o in band["overviews"]], [[81, 61], [40, 30]])

    def test_gdal_translate_to_geotiff_and_at_ten_percent(self):
        tif = self.path("kite.tif")
        run("gdal_translate", "-q", self.sid, tif)
        with rasterio.open(tif) as copy:
            np.testing.assert_array_equal(copy.read(), self.sidtool_decode())
        small = self.path("small.tif")
        run("gdal_translate", "-q", "-outsize", "10%", "10%", self.sid, small)
        with rasterio.open(small) as copy:
            self.assertEqual((copy.width, copy.height), (16, 12))

    def test_gdal_translate_writes_our_format(self):
        tif = self.path("source.tif")
        run("gdal_translate", "-q", "-a_srs", "EPSG:32632", self.sid, tif)
        out = self.path("written.sid")
        run("gdal_translate", "-q", "-of", "OrvexSID", "-co", "LEVELS=3", tif, out)
        self.assertIn("Number of levels: 3", run(SIDTOOL, "info", out))
        info = json.loads(run("gdalinfo", "-json", out))
        self.assertEqual(info["geoTransform"], [500.0, 1.0, 0.0, 801.0, 0.0, -1.0])
        self.assertIn("UTM zone 32N", info["coordinateSystem"]["wkt"])

    def test_rasterio_windows_match_sidtool_regions(self):
        with rasterio.open(self.sid) as dataset:
            self.assertEqual(dataset.driver, "OrvexSID")
            for x, y, w, h in [(10, 20, 64, 50), (0, 0, 1, 1), (97, 57, 64, 64), (160, 0, 1, 121)]:
                window = dataset.read(window=Window(x, y, w, h))
                np.testing.assert_array_equal(
                    window, self.sidtool_decode("--region", f"{x},{y},{w},{h}"),
                    err_msg=f"window {x},{y},{w},{h}")

    def test_rasterio_reads_an_overview_level(self):
        with rasterio.open(self.sid, overview_level=0) as level1:
            np.testing.assert_array_equal(level1.read(), self.sidtool_decode("--level", "1"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
