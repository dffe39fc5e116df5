// The Python module over the core libraries: data files as NumPy structured arrays, and the
// save, filter, convert, statistics and synth operations of the command line.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CliFilter.h"
#include "CliSelection.h"
#include "Lumetra.h"
#include "analysis/AAnalysisDoc.h"
#include "converters/Converters.h"
#include "datafiles/LMDataSet.h"
#include "datafiles/Synth.h"
#include "evaluation/AMonpac.h"
#include "evaluation/ATestStat.h"
#include "selection/EventScan.h"
#include "shell/LangText.h"
#include "shell/ScriptedPrompt.h"

namespace py = pybind11;

namespace ae::py_module {
namespace {

// One row of `records`, as NumPy sees it (packed, fixed field order).
#pragma pack(push, 1)
struct Row {
    // Signed, unlike the other small fields. The row is 35 bytes without padding
    // (1+8+1+2+2+2+2+4+1+4+4+4), so a change here needs the same change, in the same place, in
    // RowType and RowOf.
    std::int8_t kind;
    // Seconds as a double, converted from the record's own time type.
    double time;
    std::uint8_t channel;
    std::uint16_t rise;
    std::uint16_t countsToPeak;
    std::uint16_t counts;
    std::uint16_t energy;
    std::uint32_t duration;
    std::uint8_t amplitude;
    float frequency;
    float parametric;
    std::uint32_t status;
};
#pragma pack(pop)

// Builds the NumPy type from (name, format) pairs listed in the order of Row's fields. NumPy lays
// such a list out without gaps, which is why Row has to be packed.
py::dtype RowType() {
    py::list fields;
    auto add = [&](const char* name, const char* format) { fields.append(py::make_tuple(name, format)); };
    add("kind", "i1");
    add("time", "<f8");
    add("channel", "u1");
    add("rise", "<u2");
    add("counts_to_peak", "<u2");
    add("counts", "<u2");
    add("energy", "<u2");
    add("duration", "<u4");
    add("amplitude", "u1");
    add("frequency", "<f4");
    add("parametric", "<f4");
    add("status", "<u4");
    py::dtype type = py::dtype::from_args(fields);
    // Catches a field added or widened on one side only. Two fields of equal width that trade
    // places, such as rise and counts, pass this check, so the order has to be kept by hand.
    if (type.itemsize() != static_cast<py::ssize_t>(sizeof(Row)))
        throw std::logic_error("record row layout does not match its NumPy type");
    return type;
}

// Touches no Python object, so MakeRows can call it while the GIL is released.
Row RowOf(const LMShortHit& r) {
    Row row;
    row.kind = static_cast<std::int8_t>(r.kind);
    row.time = static_cast<double>(r.time.Seconds());
    row.channel = r.channel;
    row.rise = r.riseTime;
    row.countsToPeak = r.countsToPeak;
    row.counts = r.counts;
    row.energy = r.energy;
    row.duration = r.duration;
    row.amplitude = r.amplitude;
    // Frequency is fetched through Param rather than read from a member like its neighbours, then
    // narrowed to the 4-byte float of the row.
    row.frequency = static_cast<float>(r.Param(kParFrequency));
    row.parametric = r.parametric;
    row.status = r.status;
    return row;
}

// Rows for the records that `take` accepts, written straight into the array's buffer.
template <typename Take>
py::array MakeRows(const LMDataSet& ds, Take take) {
    // The first pass only counts, so that the array is allocated once at its final size. `take`
    // must accept the same records in both passes: one more in the second would write past the end
    // of the buffer.
    std::size_t n = 0;
    for (const LMShortHit& r : ds.Records()) n += take(r) ? 1 : 0;
    py::array rows(RowType(), py::array::ShapeContainer{static_cast<py::ssize_t>(n)});
    auto* out = static_cast<Row*>(rows.mutable_data());
    {
        // Released only after the array exists and its buffer pointer is taken, since both need
        // the interpreter. The loop then works on plain memory, and the closing brace takes the
        // GIL back before `rows` is returned.
        py::gil_scoped_release unlocked;
        for (const LMShortHit& r : ds.Records())
            if (take(r)) *out++ = RowOf(r);
    }
    return rows;
}

// The one exception type through which failures of the core libraries reach Python; the module
// registers it under the same name. Where it is thrown with the GIL released, unwinding takes the
// GIL back before pybind11 translates it.
class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A warning of the command line's (a load that stopped early, a divisor of 0) as a Python
// warning; the GIL must be held.
void Warn(const std::string& text) {
    // PyErr_WarnEx returns a negative value when the caller's warning filter turns warnings into
    // errors. The Python exception is then already set, and error_already_set carries it out to
    // the caller.
    if (!text.empty() && PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) < 0) throw py::error_already_set();
}

// A loaded data file with its arrays made on first use.
class DataSet {
public:
    // Loads straight into the document's data set, without the document's Open, so failures arrive
    // as exceptions and not as prompts. Warnings are collected as text while the GIL is released.
    explicit DataSet(const std::string& path) : ds_(doc_.DataSet()) {
        std::ostringstream warnings;
        {
            py::gil_scoped_release unlocked;
            try {
                cli::LoadForCommand(ds_, path, warnings);
            } catch (const cli::CliError& e) {
                throw DataFileError(e.what());
            }
        }
        // Has to wait until the GIL is held again. If the user has turned warnings into errors,
        // this throws and no DataSet is created, although the file was read.
        Warn(warnings.str());
    }
    AAnalysisDoc& Doc() { return doc_; }
    LMDataSet& Data() { return ds_; }
    std::size_t Size() const { return ds_.Records().size(); }

    // The array is a copy made on the first call, and later calls return that same array. Values
    // written into it from Python do not reach the records that save and stats work on.
    py::array Records() {
        if (!records_) records_ = MakeRows(ds_, [](const LMShortHit&) { return true; });
        return *records_;
    }
    // Same scheme as Records with a cache of its own, so a row's index here is not its index in
    // `records`. A deleted mask for save must be sized by `records`.
    py::array Hits() {
        if (!hits_) hits_ = MakeRows(ds_, [](const LMShortHit& r) { return r.IsHit(); });
        return *hits_;
    }
    // Not cached: each call builds a new array.
    py::array TimeMarks() const {
        py::array_t<double> marks(static_cast<py::ssize_t>(ds_.timeMarks.size()));
        double* out = marks.mutable_data();
        for (const AETime& t : ds_.timeMarks) *out++ = static_cast<double>(t.Seconds());
        return marks;
    }
    std::string TypeName() const { return DataTypeName(ds_.dataType); }
    // Works from the stored file name, not from the records in memory.
    std::string Describe() const { return DescribeDataFile(ds_.fileName); }

private:
    // Declaration order matters: doc_ is built with a reference to prompt_, and ds_ refers to the
    // data set inside doc_. A copied or moved DataSet would still refer to the old object's
    // document.
    ScriptedPrompt prompt_;
    AAnalysisDoc doc_{prompt_};
    LMDataSet& ds_;
    // Unset means not built yet, so an array with no rows is cached like any other.
    std::optional<py::array> records_, hits_;
};

// Marks the masked records as deleted, saves, then restores each status word. The array type
// converts other element types to bool and guarantees contiguous storage, so the mask can be read
// through a plain pointer.
void Save(DataSet& set, const std::string& dest, std::optional<py::array_t<bool, py::array::c_style | py::array::forcecast>> deleted) {
    LMDataSet& ds = set.Data();
    const auto records = ds.Records();
    // The mask marks rows to leave out; the records' own selection bits are put back after.
    std::vector<std::uint32_t> kept;
    if (deleted) {
        // Checked before any record is touched, so a wrong mask leaves the data set as it was.
        if (deleted->ndim() != 1 || static_cast<std::size_t>(deleted->shape(0)) != records.size())
            throw py::value_error("deleted must be a boolean array with one entry per record");
        // With the space reserved, push_back cannot fail for lack of memory halfway through the
        // loop and leave some records marked.
        kept.reserve(records.size());
        const bool* mask = deleted->data();
        for (std::size_t i = 0; i < records.size(); ++i) {
            kept.push_back(records[i].status);
            // The mask only adds the deleted bit. A record that already carries it stays deleted
            // even where its mask entry is false.
            if (mask[i]) records[i].status |= kStatusDeleted;
        }
    }
    // An error is kept as text instead of being thrown at once, because the status words must be
    // restored first.
    std::string failure;
    {
        py::gil_scoped_release unlocked;
        try {
            SaveDataSet(ds, dest);
        } catch (const EDataSaveFailed& e) {
            failure = LangFormat(e.key, e.path);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    // Without a mask `kept` is empty and this loop does nothing.
    for (std::size_t i = 0; i < kept.size(); ++i) records[i].status = kept[i];
    if (!failure.empty()) throw DataFileError(failure);
}

// Runs the saved filter with a prompt that records its messages, and returns those messages in the
// order they were shown. The prompt is local, so lines of an earlier call cannot appear.
std::vector<std::string> Filter(const std::string& settings, const std::string& source, const std::string& dest,
                                const std::string& workFolder, const std::string& reportFolder, bool report,
                                bool inPlace) {
    // The argument structure takes the opposite of `report`: report=True is passed on as false.
    cli::FilterArgs args{settings, source, dest, workFolder, reportFolder, !report, inPlace};
    ScriptedPrompt prompt;
    // Questions raised during the run have no user to answer them; the default answer follows
    // in_place.
    prompt.defaultYes = inPlace;
    {
        py::gil_scoped_release unlocked;
        try {
            cli::RunSavedFilter(args, prompt);
        } catch (const cli::CliError& e) {
            throw DataFileError(e.what());
        }
    }
    std::vector<std::string> lines;
    // Questions are left out, so the caller gets only the messages.
    for (const auto& shown : prompt.shown)
        if (shown.icon != PromptIcon::Question) lines.push_back(shown.text);
    return lines;
}

void Convert(const std::string& format, const std::string& source, const std::string& dest, long gain,
             long threshold, long pdt, long hdt, long hlt) {
    // Rejected as a ValueError before any work starts. The choice of converter below relies on
    // this: whatever is not "aline" there must be "spartan".
    if (format != "aline" && format != "spartan") throw py::value_error("format must be 'aline' or 'spartan'");
    AcquisitionParams params;
    params.gain = gain;
    params.threshold = threshold;
    params.pdt = pdt;
    params.hdt = hdt;
    params.hlt = hlt;
    // Stays released to the end of the function; the arguments are C++ values by now, so no Python
    // object is used.
    py::gil_scoped_release unlocked;
    try {
        RunConverter(format == "aline" ? ConverterKind::ALine : ConverterKind::Spartan, params, source, dest, nullptr);
    } catch (const EDError& e) {
        throw DataFileError(e.what());
    }
}

// Applies setup, frames and channels to the data set's own document, computes the statistics, and
// returns the text tables together with one figures row per set and channel.
py::dict Stats(DataSet& set, const std::vector<std::string>& frames, const std::string& setupPath,
               bool events, const std::string& channels) {
    AAnalysisDoc& doc = set.Doc();
    std::ostringstream warnings;
    try {
        // Comes before the selection because the document's View derives its event window from the
        // setup. The setup stays in the document until the next call replaces it.
        doc.Setup() = cli::LoadSetupForCommand(setupPath, warnings);
        if (doc.Selection().ExistingFramesMask() != 0) doc.DeleteAllFrames();  // an earlier call's
        cli::ApplySelectionArgs(doc, {frames, channels, events, false});
    } catch (const cli::CliError& e) {
        throw DataFileError(e.what());
    }
    Warn(warnings.str());
    ATestStat stat(doc.Setup(), doc.View().checkedChannels);
    std::ostringstream amp, sets, locdyn, holds, monpac;
    {
        py::gil_scoped_release unlocked;
        try {
            ComputeStatistics(stat, set.Data().Records(), doc.Selection().ExistingFramesMask(), events);
        } catch (const ELMData& e) {
            throw DataFileError(TimeOrderMessage(e));
        }
        // With no records the writers are skipped, and the tables come back as empty strings.
        if (!set.Data().Records().empty()) {
            stat.WriteAmplitudeTable(amp);
            stat.WriteStatisticTable(sets);
            stat.WriteLocDynTable(locdyn);
            stat.WriteHoldsTable(holds);
            stat.WriteMonpacTable(monpac);  // also places every evaluated channel in its zone
        }
    }
    py::list figures;
    for (int slot = 0; slot < kFrameSlots; ++slot) {
        // Slots without a set give null and are skipped, so set numbers in the result can have
        // gaps. Slot 0 is reported as set 1.
        const ASetStat* s = stat.Set(slot);
        if (!s) continue;
        for (const auto& ch : s->chans) {
            if (!ch) continue;
            const AMonpac& m = ch->monpac;
            py::dict row;
            row["set"] = slot + 1;
            row["channel"] = ch->channel;
            row["events"] = m.events;
            row["high_amplitude"] = m.highAmpCount;
            row["total_duration"] = m.totalDuration;
            // With fewer than kMonpacMinEvents events the severity, the historic index and its
            // time are None, so that a caller does not take them for measured values.
            const bool evaluated = m.events >= kMonpacMinEvents;
            row["severity"] = evaluated ? py::cast(m.severity.Maximum()) : py::none();
            row["historic_index"] = evaluated ? py::cast(m.hist.Maximum()) : py::none();
            row["historic_index_time"] =
                evaluated ? py::cast(static_cast<double>(m.hist.MaximumTime().Seconds())) : py::none();
            // Read only after WriteMonpacTable, which assigns the zones.
            row["zone"] = m.zone == kZoneNone ? py::none() : py::cast(ZoneName(m.zone));
            figures.append(row);
        }
    }
    py::dict tables;
    tables["amp"] = amp.str();
    tables["stat"] = sets.str();
    tables["locdyn"] = locdyn.str();
    tables["holds"] = holds.str();
    tables["monpac"] = monpac.str();
    py::dict result;
    result["tables"] = tables;
    result["monpac"] = figures;
    return result;
}

// An unknown format name is a ValueError, while a failure of the generator itself becomes a
// DataFileError. The returned dictionary holds the generator's own summary of what it wrote.
py::dict Synth(const std::string& format, std::int64_t hits, const std::string& dest, int channels,
               std::uint64_t seed) {
    const auto parsed = ParseSynthFormat(format);
    if (!parsed) throw py::value_error("format must be disp, spartan, aline-pci or aline-isa");
    SynthOptions options;
    options.format = *parsed;
    options.hits = hits;
    options.channels = channels;
    options.seed = seed;
    SynthSummary summary;
    {
        py::gil_scoped_release unlocked;
        try {
            summary = WriteSynthFile(options, dest);
        } catch (const ESynthError& e) {
            throw DataFileError(e.what());
        }
    }
    py::dict d;
    d["records"] = summary.records;
    d["hits"] = summary.hits;
    d["parametrics"] = summary.parametrics;
    d["time_marks"] = summary.timeMarks;
    d["comments"] = summary.comments;
    d["last_time"] = summary.lastTime;
    return d;
}

}  // namespace
}  // namespace ae::py_module

// Binds the functions above and supplies the Python defaults; the C++ signatures have none, so a
// default is changed here.
PYBIND11_MODULE(_lumetra, m) {
    using namespace ae::py_module;
    m.doc() = "AE data files (DiSP family, Spartan 3000, A-Line PCI, A-Line ISA) as NumPy arrays";
    py::register_exception<DataFileError>(m, "DataFileError");

    // Sets the file used for message lookup, so it should be called before anything that can
    // produce a message.
    m.def("_set_language_file", [](const std::string& path) { ae::SetLanguageFilePath(path); });

    py::class_<DataSet>(m, "DataSet")
        .def_property_readonly("records", &DataSet::Records, "every record, one row each, in file order")
        .def_property_readonly("hits", &DataSet::Hits, "the rows of the hits")
        .def_property_readonly("time_marks", &DataSet::TimeMarks, "times of the time marks, seconds")
        .def_property_readonly("data_type", &DataSet::TypeName)
        .def_property_readonly("file_name", [](DataSet& s) { return s.Data().fileName; })
        .def_property_readonly("max_time", [](DataSet& s) { return s.Data().maxTime; })
        .def_property_readonly("time_axis_end", [](DataSet& s) { return s.Data().timeAxisEnd; })
        .def("describe", &DataSet::Describe, "the data file information text")
        .def("__len__", &DataSet::Size);

    // Built on the heap and handed over by pointer, so the object is never moved and its internal
    // reference stays valid.
    m.def("load", [](const std::string& path) { return std::make_unique<DataSet>(path); }, py::arg("path"),
          "Loads a data file of any supported format.");
    // None becomes an empty optional, which saves the records with their status as it stands.
    m.def("save", &Save, py::arg("dataset"), py::arg("dest"), py::arg("deleted") = py::none(),
          "Writes the data set in its own format, without the rows whose deleted mask entry is set.");
    m.def("filter", &Filter, py::arg("settings"), py::arg("source"), py::arg("dest") = "",
          py::arg("work_folder") = "", py::arg("report_folder") = "", py::arg("report") = true,
          py::arg("in_place") = false,
          "Runs a saved filter (XML) over a data file; returns the summary lines.");
    m.def("convert", &Convert, py::arg("format"), py::arg("source"), py::arg("dest"), py::arg("gain") = 23,
          py::arg("threshold") = 50, py::arg("pdt") = 200, py::arg("hdt") = 400, py::arg("hlt") = 200,
          "Converts an A-Line PCI ('aline') or Spartan 3000 ('spartan') file into a DiSP file.");
    m.def("stats", &Stats, py::arg("dataset"), py::arg("frames"), py::arg("setup") = "",
          py::arg("events") = false, py::arg("channels") = "",
          "The statistics tables as text and the MONPAC+ figures per set and channel.");
    m.def("synth", &Synth, py::arg("format"), py::arg("hits"), py::arg("dest"), py::arg("channels") = 8,
          py::arg("seed") = 1, "Writes a synthetic AE test data file.");
}
