"""pip install ./python: the package built by the project's own CMake.

Debian lets pip install only into a virtual environment, and offline only
with the build tools it already has:

    /usr/bin/python3 -m venv --system-site-packages ENV
    ENV/bin/pip install --no-build-isolation ./python

The extension is the CMake target that `make build` makes, so both ways give
the same module; CMake runs in a folder of its own under pip's build folder.
"""
import os
import re
import shutil
import subprocess
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent


def version():
    text = (SOURCE / "CMakeLists.txt").read_text()
    return re.search(r"project\(smr VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "cmake"
        subprocess.run(["cmake", "-S", str(SOURCE), "-B", str(build),
                        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DSMR_BENCH=OFF",
                        "-DSMR_PYTHON=ON"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", str(build), "--target", "smr_python_core",
                        "-j", str(os.cpu_count() or 1)], check=True)
        built = next((build / "python" / "smr").glob("_core*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="smr",
    version=version(),
    description="The soil moisture regime model: pandas tables, numpy grids, xarray and dask",
    packages=["smr"],
    package_dir={"smr": str(HERE / "smr")},
    ext_modules=[Extension("smr._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy", "pandas"],
    extras_require={"xarray": ["xarray", "dask", "distributed"]},
)
