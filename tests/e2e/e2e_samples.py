"""The ILBM writer of scripts/make-samples, for the scenario modules that build their own pictures."""
import importlib.machinery
import importlib.util
from pathlib import Path

_PATH = Path(__file__).resolve().parents[2] / "scripts" / "make-samples"
_loader = importlib.machinery.SourceFileLoader("brackwen_make_samples", str(_PATH))
samples = importlib.util.module_from_spec(importlib.util.spec_from_loader(_loader.name, _loader))
_loader.exec_module(samples)
