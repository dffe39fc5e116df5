"""The Python module against the command line: same records, same tables, same messages."""
import csv
import io
import os
import subprocess
import tempfile
import unittest

import numpy as np

import lumetra

BIN = os.environ["AE_LUMETRA_BIN"]
SAMPLES = os.environ["AE_SAMPLES"]
DEMOS = ["demo_disp.dta", "demo_spartan.dtt", "demo_aline_pci.ald", "demo_aline_isa.aln"]
FRAME = "Time:0:100000,Amplitude:0:100"


def run(*args, check=True):
    done = subprocess.run([BIN, *args], capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"lumetra {' '.join(args)}: {done.stderr}")
    return done


class Records(unittest.TestCase):
    def test_arrays_equal_the_csv_listing(self):
        for name in DEMOS:
            with self.subTest(name):
                path = os.path.join(SAMPLES, name)
                ds = lumetra.load(path)
                rows = list(csv.DictReader(io.StringIO(run("list", path, "--csv").stdout)))
                rec = ds.records
                self.assertEqual(len(rec), len(rows))
                self.assertEqual(len(ds), len(rows))
                kinds = [r["kind"] for r in rows]
                self.assertEqual(int((rec["kind"] == 0).sum()), kinds.count("Hit"))
                np.testing.assert_array_equal(rec["channel"], [int(r["channel"]) for r in rows])
                np.testing.assert_allclose(rec["time"], [float(r["time_s"]) for r in rows], atol=5e-8)
                for field, column in [("rise", "rise_us"), ("counts_to_peak", "counts_to_peak"),
                                      ("counts", "counts"), ("energy", "energy"),
                                      ("duration", "duration_us"), ("amplitude", "amplitude_db")]:
                    np.testing.assert_array_equal(rec[field], [int(float(r[column])) for r in rows], field)
                np.testing.assert_allclose(rec["frequency"], [float(r["frequency_khz"]) for r in rows], atol=0.051)
                np.testing.assert_allclose(rec["parametric"], [float(r["parametric"]) for r in rows], atol=6e-4)
                hits = ds.hits
                self.assertTrue((hits["kind"] == 0).all())
                self.assertEqual(len(hits), kinds.count("Hit"))

    def test_information_equals_info(self):
        path = os.path.join(SAMPLES, "demo_disp.dta")
        ds = lumetra.load(path)
        info = run("info", path).stdout
        self.assertIn(ds.describe(), info)
        self.assertIn(f"Time marks: {len(ds.time_marks)}\n", info)
        self.assertIn(f"Max time: {ds.max_time:.7f}\n", info)
        self.assertIn(f"Time axis end: {ds.time_axis_end:.7f}\n", info)
        self.assertTrue(ds.data_type)


class Errors(unittest.TestCase):
    def test_load_errors_carry_the_programs_texts(self):
        with tempfile.TemporaryDirectory() as tmp:
            garbage = os.path.join(tmp, "garbage.dta")
            with open(garbage, "wb") as f:
                f.write(b"\x01\x02not a data file" * 50)
            for path in [os.path.join(tmp, "absent.dta"), garbage]:
                with self.subTest(path):
                    message = run("info", path, check=False).stderr.strip()
                    with self.assertRaises(lumetra.DataFileError) as caught:
                        lumetra.load(path)
                    self.assertEqual(str(caught.exception), message)

    def test_load_that_stops_early_warns_as_the_command_line_does(self):
        with open(os.path.join(SAMPLES, "demo_disp.dta"), "rb") as f:
            data = bytearray(f.read())
        at = 0
        for _ in range(50):  # the length field of the 51st message is damaged
            at += 2 + int.from_bytes(data[at:at + 2], "little")
        data[at:at + 2] = b"\xff\xff"
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "damaged.dta")
            with open(path, "wb") as f:
                f.write(data)
            message = run("info", path).stderr.strip()
            self.assertIn(str(at), message)
            with self.assertWarns(UserWarning) as caught:
                lumetra.load(path)
            self.assertEqual(str(caught.warning).strip(), message)

    def test_mask_of_the_wrong_length_is_refused(self):
        ds = lumetra.load(os.path.join(SAMPLES, "demo_disp.dta"))
        with tempfile.TemporaryDirectory() as tmp, self.assertRaises(ValueError):
            lumetra.save(ds, os.path.join(tmp, "out.dta"), deleted=np.zeros(3, dtype=bool))


class Writers(unittest.TestCase):
    def test_save_leaves_out_the_masked_rows_and_keeps_the_data_set(self):
        for name in ["demo_disp.dta", "demo_spartan.dtt", "demo_aline_pci.ald"]:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                ds = lumetra.load(os.path.join(SAMPLES, name))
                rec = ds.records
                mask = (rec["kind"] == 0) & (rec["amplitude"] < 50)
                dest = os.path.join(tmp, "out" + os.path.splitext(name)[1])
                lumetra.save(ds, dest, deleted=mask)
                again = lumetra.load(dest)
                self.assertEqual(len(again.hits), len(ds.hits) - int(mask.sum()))
                self.assertTrue((again.hits["amplitude"] >= 50).all())
                np.testing.assert_array_equal(ds.records["status"], rec["status"])

    def test_synth_convert_and_filter(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "s.ald")
            made = lumetra.synth("aline-pci", 500, src, channels=4, seed=3)
            self.assertEqual(made["hits"], 500)
            out = os.path.join(tmp, "s.dta")
            lumetra.convert("aline", src, out)
            run("convert", "aline", src, os.path.join(tmp, "cli.dta"))
            with open(out, "rb") as a, open(os.path.join(tmp, "cli.dta"), "rb") as b:
                self.assertEqual(a.read(), b.read())
            with self.assertRaises(lumetra.DataFileError):
                lumetra.convert("spartan", os.path.join(tmp, "absent.dtt"), os.path.join(tmp, "x.dta"))
            settings = os.path.join(tmp, "absent.xml")
            message = run("filter", settings, out, os.path.join(tmp, "f.dta"), check=False).stderr.strip()
            with self.assertRaises(lumetra.DataFileError) as caught:
                lumetra.filter(settings, out, os.path.join(tmp, "f.dta"))
            self.assertEqual(str(caught.exception), message)


class Statistics(unittest.TestCase):
    def test_tables_and_figures_equal_stats(self):
        path = os.path.join(SAMPLES, "demo_disp.dta")
        ds = lumetra.load(path)
        frames = [FRAME, "Time:0:100000,Amplitude:60:100"]
        result = lumetra.stats(ds, frames=frames)
        for table in ["amp", "stat", "locdyn", "holds", "monpac"]:
            with self.subTest(table):
                args = ["stats", path, "--table", table]
                for f in frames:
                    args += ["--frame", f]
                self.assertEqual(result["tables"][table], run(*args).stdout)
        monpac_rows = [r for r in result["monpac"] if r["severity"] is not None]
        self.assertTrue(monpac_rows)
        for row in monpac_rows:
            self.assertIn(f"{row['severity']:.1f}", result["tables"]["monpac"])
        self.assertEqual({r["set"] for r in result["monpac"]}, {1, 2})


if __name__ == "__main__":
    unittest.main()
